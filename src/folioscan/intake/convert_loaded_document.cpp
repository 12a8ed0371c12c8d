// The converter's entry on a loaded document.
#include "folioscan/intake/convert_loaded_document.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "base/text/unicode_space.h"
#include "folioscan/detector/page_resources.h"
#include "folioscan/detector/text_quality.h"
#include "folioscan/extractor/annotations.h"
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/extractor/item_routines.h"
#include "folioscan/extractor/page_box.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/program_bytes.h"
#include "folioscan/intake/page_class_names.h"
#include "folioscan/intake/page_number_summary.h"
#include "folioscan/intake/page_table_scan.h"
#include "folioscan/intake/size_summary.h"
#include "folioscan/layout/page_number_passes.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/convert/page_edges.h"
#include "folioscan/markdown/postprocess/language_words.h"
#include "folioscan/markdown/render_pages.h"
#include "folioscan/markdown/text_escape.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/detect_struct/struct_tree.h"

namespace folioscan::intake {
namespace {

extractor::TableDetectors underline_table_detectors() {
  extractor::TableDetectors d;
  d.rects = [](const std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
               std::uint32_t page) { return tables::detect_rects::detect_rect_tables(items, rects, page).tables; };
  d.lines = [](const std::vector<common::TextItem>& items, const std::vector<common::PageLine>& lines,
               std::uint32_t page) { return tables::detect_lines::detect_line_tables(items, lines, page, true, true); };
  return d;
}

// The largest u32 index has no page number in 32 bits: it is left out of the
// context pages and gets no OCR page entry, rather than a wrapped 0.
constexpr std::uint32_t kNoPageIndex = 0xFFFFFFFFu;

// The form fields of each page: their places in the document's list.
std::map<std::uint32_t, std::vector<std::size_t>> field_places_by_page(const std::vector<common::TextItem>& fields) {
  std::map<std::uint32_t, std::vector<std::size_t>> out;
  for (std::size_t k = 0; k < fields.size(); ++k) out[fields[k].page].push_back(k);
  return out;
}

const std::vector<std::size_t>& places_of(const std::map<std::uint32_t, std::vector<std::size_t>>& places,
                                          std::uint32_t page) {
  static const std::vector<std::size_t> kNone;
  auto at = places.find(page);
  return at == places.end() ? kNone : at->second;
}

// One page as the conversion reads it: its own records, then its form fields
// (the document's list holds the fields after every page's records).
struct PageInput {
  std::vector<common::TextItem> items;
  std::vector<common::PageRect> rects;
  std::vector<common::PageLine> lines;
  std::optional<float> word_gap_ratio;
  bool gid_encoded = false;
};

std::size_t heap_bytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

std::size_t record_bytes(const PageInput& in) {
  std::size_t n = in.items.capacity() * sizeof(common::TextItem) + in.rects.capacity() * sizeof(common::PageRect) +
                  in.lines.capacity() * sizeof(common::PageLine);
  for (const auto& it : in.items)
    n += heap_bytes(it.text) + heap_bytes(it.font) + heap_bytes(it.font_resource) + heap_bytes(it.uri);
  return n;
}

std::map<std::uint32_t, pdf::ObjectId> page_ids(const pdf::Document& doc) {
  std::map<std::uint32_t, pdf::ObjectId> out;
  if (auto pages = doc.pages(); pages.ok())
    for (const auto& p : *pages) out.emplace(p.number, p.id);
  return out;
}

}  // namespace

base::Result<ConversionResult, Error> convert_loaded_document(
    const pdf::Document& doc, std::uint32_t page_count, const std::optional<std::vector<std::uint32_t>>& selection,
    const ConversionProgress& progress, const ConversionSwitches& switches, const PageSink& sink) {
  std::vector<std::uint32_t> wanted;
  if (selection) {
    wanted = *selection;
  } else {
    for (std::uint32_t i = 0; i < page_count; ++i) wanted.push_back(i);
  }
  // The font programs the scan decodes serve the extraction's reads too; they
  // and the extractor's caches are let go once no page is to be extracted
  // again.
  auto programs = std::make_unique<fonts::ProgramBytes>();
  const auto maps = fonts::tounicode::scan_document_char_maps(doc, programs.get());
  extractor::DriverOptions options;
  options.program_bytes = programs.get();
  if (selection) options.requested_pages = extractor::requested_page_set(*selection);
  options.detectors = underline_table_detectors();
  // Tagged files from TeX name their marked content through the page's
  // property lists; the tree's ids reach the items only this way.
  if (switches.tagged) options.extraction.named_marked_content = true;
  auto pages = doc.pages();
  if (!pages.ok()) return base::Err(Error{ErrorKind::Parse, pages.error().message});
  auto extractor = std::make_unique<extractor::PageExtractor>(doc, maps, options);
  auto fields = extractor::collect_form_field_items(doc, *pages);
  const auto field_places = field_places_by_page(fields);

  // First pass: each page is extracted and left as the summaries the
  // document-wide decisions need (size counts, heading-size candidates, the
  // rows the page-number analysis reads); its items are let go at once.
  std::map<std::uint32_t, std::uint64_t> form_bytes_at;  // of each extracted page, as its extraction began
  std::map<std::uint32_t, const pdf::Page*> page_of;
  std::set<std::uint32_t> item_pages;
  PageNumberSummary numbering(page_count);
  SizeSummary all_sizes, layout_sizes;
  const bool heading_sizes = page_count > 1;
  std::map<std::uint32_t, PageInput> kept_pages;
  std::size_t kept_bytes = 0;
  auto summarize = [&](std::uint32_t n, std::vector<common::TextItem> items, std::size_t own,
                       layout::MarginBands bands = {}) {
    for (const std::size_t k : places_of(field_places, n)) items.push_back(fields[k]);
    if (items.empty()) return;
    item_pages.insert(n);
    all_sizes.add(items, false);
    const std::vector<bool> kept = numbering.add_page(n, items, own, places_of(field_places, n), bands);
    // The kept items join the layout's sizes once the analysis has put their
    // furniture aside.
    std::vector<common::TextItem> rest;
    rest.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!kept[i]) rest.push_back(std::move(items[i]));
    layout_sizes.add(rest, heading_sizes);
  };
  for (const auto& page : *pages) {
    const std::uint32_t n = page.number;
    page_of.emplace(n, &page);
    const std::uint64_t form_bytes = extractor->form_bytes();
    auto r = extractor->extract(page);
    if (!r.ok()) {
      if (!options.requested_pages || options.requested_pages->count(n))
        return base::Err(Error{ErrorKind::Parse, std::move(r).error().message});
      summarize(n, {}, 0);
      continue;
    }
    form_bytes_at.emplace(n, form_bytes);
    for (const std::size_t k : places_of(field_places, n)) {
      auto& f = fields[k];
      extractor::turn_box_quarter(r->content.rotation, f.x, f.y, f.width, f.height);
    }
    // The margin bands follow the page's height, as the interpreter turned it.
    const layout::MarginBands bands = r->box ? layout::margin_bands(r->box->y0, r->box->y1) : layout::MarginBands{};
    PageInput in{std::move(r->content.items), std::move(r->content.rects), std::move(r->content.lines),
                 r->word_gap_ratio, r->content.gid_encoded_fonts};
    const std::size_t own = in.items.size();
    const std::size_t bytes = record_bytes(in);
    // A long document holds no more than the switch's bytes of pages beside
    // the page at hand.
    if (kept_bytes + bytes > switches.kept_page_bytes) {
      summarize(n, std::move(in.items), own, bands);
      continue;
    }
    summarize(n, in.items, own, bands);
    kept_bytes += bytes;
    kept_pages.emplace(n, std::move(in));
  }
  for (const auto& [n, places] : field_places)
    if (!page_of.count(n)) summarize(n, {}, 0);
  if (kept_pages.size() == form_bytes_at.size()) {
    extractor.reset();
    programs.reset();
  }

  const float body = all_sizes.body_size();
  NumberingVerdict numbers = std::move(numbering).finish();
  layout_sizes.add(numbers.remaining, heading_sizes);
  std::vector<common::TextItem>().swap(numbers.remaining);
  const float layout_body = layout_sizes.body_size();
  tables::detect_struct::PageStructTables struct_tables;
  tables::detect_struct::StructRoles struct_roles;
  if (switches.tagged) {
    auto tree = tables::detect_struct::read_struct_tree(doc, tables::detect_struct::StructTreeRequest{true, true});
    struct_tables = tables::detect_struct::struct_tables_by_page(tree.tables);
    struct_roles = std::move(tree.roles);
  }

  auto md_options = markdown::converter_markdown_options(layout_body);
  md_options.largest_page_number = layout::page_numbers::number_limit(page_count);
  // One dictionary for the document's line-end hyphens, not one a page.
  markdown::postprocess::LanguageWords language_words;
  md_options.language_words = &language_words;
  // Each page is rendered apart; one set of tiers keeps a heading size at one
  // level on every page (page 1's title would otherwise push its sections a
  // level below those of the later pages).
  if (page_count > 1) md_options.document_heading_tiers = layout_sizes.heading_tiers(layout_body);
  // A page selected twice is rendered twice.
  std::map<std::uint32_t, std::size_t> renders_left;
  for (std::uint32_t s : wanted)
    if (s < page_count) ++renders_left[s + 1];
  const auto ids = page_ids(doc);

  // Second pass: each page is taken from the first, or extracted again (from
  // the form byte count it began with, so that it comes out as before), then
  // scanned and rendered. A page kept from the first pass is handed over at
  // its last use.
  auto load = [&](std::uint32_t p, bool last_use) {
    PageInput in;
    auto page = page_of.find(p);
    auto form_bytes = form_bytes_at.find(p);
    if (auto kept = kept_pages.find(p); kept != kept_pages.end()) {
      if (last_use) {
        in = std::move(kept->second);
        kept_pages.erase(kept);
      } else {
        in = kept->second;
      }
    } else if (extractor && page != page_of.end() && form_bytes != form_bytes_at.end()) {
      extractor->set_form_bytes(form_bytes->second);
      if (auto r = extractor->extract(*page->second); r.ok()) {
        in.items = std::move(r->content.items);
        in.rects = std::move(r->content.rects);
        in.lines = std::move(r->content.lines);
        in.word_gap_ratio = r->word_gap_ratio;
        in.gid_encoded = r->content.gid_encoded_fonts;
      }
    }
    for (const std::size_t k : places_of(field_places, p)) in.items.push_back(fields[k]);
    return in;
  };
  auto furniture_of = [&](std::uint32_t p) -> const PageFurniture* {
    auto at = numbers.pages.find(p);
    return at == numbers.pages.end() ? nullptr : &at->second;
  };
  // The scans' detector results serve the page cascade's calls on the same
  // bands; each page's are let go once it is rendered.
  tables::DetectorMemo detector_memo;
  std::set<std::uint32_t> scanned, table_page_set, column_page_set;
  // The page's chart regions, and whether it holds a real table or columns.
  auto scan = [&](std::uint32_t p, const PageInput& in, tables::detect_rects::RectClusterings& clusterings) {
    // The chart step's rectangle clusters serve the page driver's steps too.
    auto figures = markdown::chart_regions_by_page(in.items, in.rects, in.lines, &clusterings);
    if (item_pages.count(p) && scanned.insert(p).second) {
      const std::vector<std::uint32_t> one{p};
      const bool table = !table_pages({in.items, in.rects, in.lines, figures, body, &detector_memo}, one).empty();
      if (table) table_page_set.insert(p);
      // The column scan reads the items without their furniture.
      if (!multi_column_pages(without_furniture(in.items, furniture_of(p)), figures, one,
                              table ? one : std::vector<std::uint32_t>{})
               .empty())
        column_page_set.insert(p);
    }
    return figures;
  };

  ConversionResult result;
  PageClassMap classes;
  result.pages.reserve(wanted.size());
  std::size_t done = 0;
  // A page whose last paragraph may go on at the next page's head is held
  // back until the next page is rendered, and then handed on: the streamed
  // pages and the whole list read alike.
  // A paragraph that fills the pages after its own waits with them: those
  // pages are held behind it until it ends.
  struct HeldPage {
    PageMarkdown record;
    markdown::convert::PageEdges edges;
    std::vector<PageMarkdown> filled;
  };
  std::optional<HeldPage> held;
  auto hand_on = [&](PageMarkdown& record) {
    if (sink) sink(record);
    result.pages.push_back(std::move(record));
  };
  auto release_held = [&] {
    if (held) {
      hand_on(held->record);
      for (auto& page : held->filled) hand_on(page);
    }
    held.reset();
  };
  for (std::uint32_t s : wanted) {
    PageMarkdown record;
    markdown::convert::PageEdges edges;
    record.page_index = s;
    if (s >= page_count) {
      if (s != kNoPageIndex) result.ocr_pages.push_back(std::uint64_t{s} + 1);
      record.needs_ocr = true;
      release_held();
      hand_on(record);
      if (progress) progress(++done, wanted.size());
      continue;
    }
    const std::uint32_t p = s + 1;
    const bool last_render = --renders_left[p] == 0;
    PageInput page = load(p, last_render);
    add_furniture_at_marks(p, page.items, numbers);
    tables::detect_rects::RectClusterings clusterings;
    const auto figures = scan(p, page, clusterings);
    const bool flagged = page.gid_encoded;
    const auto verdict = detector::text_quality::find_garbled_pages(page.items);
    bool garbled_text = !verdict.pages.empty();
    bool letters_odd = !verdict.odd_letters.empty();

    detector::PageResourceClasses resource_classes;
    if (auto id = ids.find(p); id != ids.end())
      resource_classes = detector::classify_page_resources(doc, id->second);

    std::string markdown;
    bool symbols_ruled_out = false;
    if (!garbled_text && !page.items.empty()) {
      markdown::RenderContext context;
      context.rect_clusterings = &clusterings;
      context.detector_memo = &detector_memo;
      if (page.word_gap_ratio) context.page_layout_factors[p] = *page.word_gap_ratio;
      context.excluded_item_pages.emplace();
      if (numbers.pages_with_numbers.count(p)) context.excluded_item_pages->insert(p);
      context.item_exclusion_flags = furniture_marks(furniture_of(p), page.items.size());
      context.chart_regions.emplace();
      if (auto c = figures.find(p); c != figures.end()) (*context.chart_regions)[p] = c->second;
      context.last_page = page_count;
      context.page_edges = &edges;
      if (switches.tagged) {
        if (auto t = struct_tables.find(p); t != struct_tables.end()) context.struct_tables = t->second;
        context.struct_roles.emplace();
        if (auto r = struct_roles.find(p); r != struct_roles.end()) (*context.struct_roles)[p] = r->second;
      }
      // Furniture is what a page shows beside its own text; a page whose every
      // line was put aside as furniture (a one-line page repeated, a page that
      // holds nothing but its running head) shows that line as its text.
      const auto& flags = *context.item_exclusion_flags;
      bool all_furniture = !flags.empty();
      for (std::size_t i = 0; all_furniture && i < page.items.size(); ++i)
        all_furniture = (i < flags.size() && flags[i] != 0) || base::text::trim_white_space(page.items[i].text).empty();
      std::optional<std::vector<common::TextItem>> unmarked;
      if (all_furniture) unmarked = page.items;
      markdown = markdown::render_pages(std::move(page.items), md_options, page.rects, page.lines, context);
      if (unmarked && base::text::trim_white_space(markdown).empty()) {
        context.item_exclusion_flags.reset();
        context.excluded_item_pages->clear();
        markdown = markdown::render_pages(std::move(*unmarked), md_options, page.rects, page.lines, context);
      }
      markdown::convert::take_tail_mark(markdown, edges);
      // The verdicts read the text as it reads, its Markdown escapes undone.
      const std::string readable = markdown::unescape_markdown_text(markdown);
      garbled_text = !readable.empty() &&
                     (detector::text_quality::looks_garbled(readable) || detector::text_quality::shows_broken_encoding(readable));
      letters_odd = letters_odd || (!readable.empty() && detector::text_quality::letters_look_garbled(readable));
      // Text that does not look garbled is not mostly symbols either.
      symbols_ruled_out = !garbled_text;
    }
    if (last_render) detector_memo.forget_page(p);

    if (resource_classes.invisible_text_layer) intake::add_page_class_name(classes, p, kInvisibleTextLayer);
    if (garbled_text) intake::add_page_class_name(classes, p, detector::text_quality::kSuspectedGarbledText);
    if (resource_classes.scanned) intake::add_page_class_name(classes, p, kScanned);
    if (resource_classes.vector_text) intake::add_page_class_name(classes, p, kVectorText);
    auto words = classes.find(p);
    const bool has_class = words != classes.end() && !words->second.empty();

    record.needs_ocr = has_class || flagged || base::text::trim_white_space(markdown).empty() ||
                       (!symbols_ruled_out && detector::text_quality::mostly_symbols(markdown::unescape_markdown_text(markdown)));
    if (record.needs_ocr) {
      result.ocr_pages.push_back(p);
      if (has_class) record.page_class = words->second.front();
    } else {
      record.markdown = std::move(markdown);
      if (letters_odd && std::find(result.odd_letter_pages.begin(), result.odd_letter_pages.end(), p) ==
                             result.odd_letter_pages.end())
        result.odd_letter_pages.push_back(p);
    }
    const std::uint32_t held_last =
        held ? (held->filled.empty() ? held->record.page_index : held->filled.back().page_index) : 0;
    if (held && !record.needs_ocr && !held->record.needs_ocr && record.page_index == held_last + 1 &&
        markdown::convert::join_over_page(held->record.markdown, held->edges, record.markdown, edges,
                                          md_options.language_words) &&
        held->edges.tail_end) {
      held->filled.push_back(std::move(record));
      if (progress) progress(++done, wanted.size());
      continue;
    }
    release_held();
    if (!record.needs_ocr && edges.tail_end) held = HeldPage{std::move(record), std::move(edges), {}};
    else hand_on(record);
    if (progress) progress(++done, wanted.size());
  }
  release_held();
  // Pages left out of the selection are scanned all the same.
  for (const std::uint32_t p : item_pages) {
    if (scanned.count(p)) continue;
    const PageInput page = load(p, true);
    add_furniture_at_marks(p, page.items, numbers);
    tables::detect_rects::RectClusterings clusterings;
    scan(p, page, clusterings);
    detector_memo.forget_page(p);
  }
  result.table_pages.assign(table_page_set.begin(), table_page_set.end());
  result.multi_column_pages.assign(column_page_set.begin(), column_page_set.end());
  result.has_tables_or_columns = !result.table_pages.empty() || !result.multi_column_pages.empty();
  for (auto& [number, list] : classes) result.page_classes.push_back({number, std::move(list)});
  return result;
}

}  // namespace folioscan::intake
