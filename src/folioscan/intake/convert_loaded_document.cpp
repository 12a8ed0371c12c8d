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
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/program_bytes.h"
#include "folioscan/intake/page_class_names.h"
#include "folioscan/intake/page_number_pass.h"
#include "folioscan/intake/page_table_scan.h"
#include "folioscan/layout/page_number_passes.h"
#include "folioscan/layout/page_numbers.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/heading/heading.h"
#include "folioscan/markdown/render_pages.h"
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

// Each selected page's items with their layout marks, rectangles and segments.
struct PageInput {
  std::vector<common::TextItem> items;
  std::vector<std::uint8_t> marks;
  std::vector<common::PageRect> rects;
  std::vector<common::PageLine> lines;
};

// Where each selected page's records stand in the document's lists, in their
// order. A page's own lists are gathered only when its turn comes, so that
// rendering holds one page's lists beside the document's rather than a
// second copy of all of them.
struct PagePositions {
  std::vector<std::size_t> items, rects, lines;
};

template <typename Record>
void add_positions(const std::vector<Record>& records, std::map<std::uint32_t, PagePositions>& out,
                   std::vector<std::size_t> PagePositions::*list) {
  for (std::size_t i = 0; i < records.size(); ++i)
    if (auto at = out.find(records[i].page); at != out.end()) (at->second.*list).push_back(i);
}

std::map<std::uint32_t, PagePositions> page_positions(const extractor::DocumentExtraction& ex,
                                                      const std::set<std::uint32_t>& needed) {
  std::map<std::uint32_t, PagePositions> out;
  for (std::uint32_t p : needed) out[p];
  add_positions(ex.items, out, &PagePositions::items);
  add_positions(ex.rects, out, &PagePositions::rects);
  add_positions(ex.lines, out, &PagePositions::lines);
  return out;
}

// Moved out at a page's last rendering (nothing reads them after it), copied
// before.
template <typename Record>
std::vector<Record> gather(std::vector<Record>& records, const std::vector<std::size_t>& at, bool take) {
  std::vector<Record> out;
  out.reserve(at.size());
  for (std::size_t i : at) {
    if (take) {
      out.push_back(std::move(records[i]));
    } else {
      out.push_back(records[i]);
    }
  }
  return out;
}

PageInput page_input(extractor::DocumentExtraction& ex, const std::vector<bool>& marks, const PagePositions& at,
                     bool take) {
  PageInput in;
  in.items = gather(ex.items, at.items, take);
  in.marks.reserve(at.items.size());
  for (std::size_t i : at.items) in.marks.push_back(i < marks.size() && marks[i] ? 1 : 0);
  in.rects = gather(ex.rects, at.rects, take);
  in.lines = gather(ex.lines, at.lines, take);
  return in;
}

constexpr std::size_t kMarginWordRoom = 2;

std::map<std::uint32_t, pdf::ObjectId> page_ids(const pdf::Document& doc) {
  std::map<std::uint32_t, pdf::ObjectId> out;
  if (auto pages = doc.pages(); pages.ok())
    for (const auto& p : *pages) out.emplace(p.number, p.id);
  return out;
}

}  // namespace

base::Result<ConversionResult, PdfError> convert_loaded_document(
    const pdf::Document& doc, std::uint32_t page_count, const std::optional<std::vector<std::uint32_t>>& selection,
    const ConversionProgress& progress, const ConversionSwitches& switches, const PageSink& sink) {
  std::vector<std::uint32_t> wanted;
  if (selection) {
    wanted = *selection;
  } else {
    for (std::uint32_t i = 0; i < page_count; ++i) wanted.push_back(i);
  }
  // The font programs the scan decodes serve the extraction's reads too, and
  // are let go once it is done.
  auto programs = std::make_unique<fonts::ProgramBytes>();
  const auto maps = fonts::tounicode::scan_document_char_maps(doc, programs.get());
  extractor::DriverOptions options;
  options.program_bytes = programs.get();
  if (selection) {
    std::set<std::uint32_t> context;
    for (std::uint32_t s : *selection)
      if (s != kNoPageIndex) context.insert(s + 1);
    options.requested_pages = std::move(context);
  }
  options.detectors = underline_table_detectors();
  // The page-number pass appends the words of margin lines to the list;
  // room for as many items again keeps it from moving the whole list.
  options.item_room = kMarginWordRoom;
  // Tagged files from TeX name their marked content through the page's
  // property lists; the tree's ids reach the items only this way.
  if (switches.tagged) options.extraction.named_marked_content = true;
  auto extraction = extractor::extract_page_text(doc, maps, options);
  options.program_bytes = nullptr;
  programs.reset();
  if (!extraction.ok()) return base::Err(PdfError{PdfError::Parse{std::move(extraction).error()}});
  auto& ex = *extraction;

  auto garbled_list = detector::text_quality::find_garbled_pages(ex.items).pages;
  const std::set<std::uint32_t> garbled(garbled_list.begin(), garbled_list.end());
  // The chart step's rectangle clusters serve the page driver's steps too.
  tables::detect_rects::RectClusterings clusterings;
  const auto figures = markdown::chart_regions_by_page(ex.items, ex.rects, ex.lines, &clusterings);
  const auto pages = distinct_item_pages(ex.items);
  const float body = markdown::analysis::font_size_stats(ex.items).body_size;
  tables::detect_struct::PageStructTables struct_tables;
  tables::detect_struct::StructRoles struct_roles;
  if (switches.tagged) {
    auto tree = tables::detect_struct::read_struct_tree(doc, tables::detect_struct::StructTreeRequest{true, true});
    struct_tables = tables::detect_struct::struct_tables_by_page(tree.tables);
    struct_roles = std::move(tree.roles);
  }

  ConversionResult result;
  // The scan's detector results serve the page cascade's calls on the same
  // bands; each page's are let go once it is rendered.
  tables::DetectorMemo detector_memo;
  result.table_pages = table_pages({ex.items, ex.rects, ex.lines, figures, body, &detector_memo}, pages);
  float layout_body = 0;
  std::optional<std::vector<float>> heading_tiers;
  // The page-number pass strips the items in place: the column scan, the
  // body size and the heading tiers read them without their furniture.
  const PageNumberVerdict numbering =
      strip_page_numbers_in_place(ex.items, page_count, [&](const std::vector<common::TextItem>& stripped) {
        result.multi_column_pages = multi_column_pages(stripped, figures, pages, result.table_pages);
        layout_body = markdown::analysis::font_size_stats(stripped).body_size;
        // Each page is rendered apart; one set of tiers keeps a heading size
        // at one level on every page (page 1's title would otherwise push its
        // sections a level below those of the later pages).
        if (page_count > 1) heading_tiers = markdown::analysis::document_heading_tiers(stripped, layout_body);
      });
  result.has_tables_or_columns = !result.table_pages.empty() || !result.multi_column_pages.empty();

  auto md_options = markdown::converter_markdown_options(layout_body);
  md_options.largest_page_number = layout::page_numbers::number_limit(page_count);
  if (heading_tiers) md_options.document_heading_tiers = std::move(*heading_tiers);
  std::set<std::uint32_t> needed;
  for (std::uint32_t s : wanted)
    if (s < page_count) needed.insert(s + 1);
  const auto positions = page_positions(ex, needed);
  // A page selected twice is rendered twice; its records are handed over
  // (moved) only at its last rendering.
  std::map<std::uint32_t, std::size_t> renders_left;
  for (std::uint32_t s : wanted)
    if (s < page_count) ++renders_left[s + 1];
  const auto ids = page_ids(doc);

  PageClassMap classes;
  result.pages.reserve(wanted.size());
  std::size_t done = 0;
  for (std::uint32_t s : wanted) {
    PageMarkdown record;
    record.page_index = s;
    if (s >= page_count) {
      if (s != kNoPageIndex) result.ocr_pages.push_back(std::uint64_t{s} + 1);
      record.needs_ocr = true;
      if (sink) sink(record);
      result.pages.push_back(std::move(record));
      if (progress) progress(++done, wanted.size());
      continue;
    }
    const std::uint32_t p = s + 1;
    const bool last_render = --renders_left[p] == 0;
    PageInput page = page_input(ex, numbering.number_mask, positions.at(p), last_render);
    const bool flagged = ex.gid_encoded_pages.count(p) > 0;
    bool garbled_text = garbled.count(p) > 0;

    detector::PageResourceClasses resource_classes;
    if (auto id = ids.find(p); id != ids.end())
      resource_classes = detector::classify_page_resources(doc, id->second);

    std::string markdown;
    bool symbols_ruled_out = false;
    if (!garbled_text && !page.items.empty()) {
      // The call sees this page only, so it gets only this page's share of
      // the document-wide maps.
      markdown::RenderContext context;
      context.rect_clusterings = &clusterings;
      context.detector_memo = &detector_memo;
      if (auto r = ex.word_gap_ratios.find(p); r != ex.word_gap_ratios.end())
        context.page_layout_factors[p] = r->second;
      context.excluded_item_pages.emplace();
      if (numbering.pages_with_numbers.count(p)) context.excluded_item_pages->insert(p);
      context.item_exclusion_flags = std::move(page.marks);
      context.chart_regions.emplace();
      if (auto c = figures.find(p); c != figures.end()) (*context.chart_regions)[p] = c->second;
      context.last_page = page_count;
      if (switches.tagged) {
        if (auto t = struct_tables.find(p); t != struct_tables.end()) context.struct_tables = t->second;
        context.struct_roles.emplace();
        if (auto r = struct_roles.find(p); r != struct_roles.end()) (*context.struct_roles)[p] = r->second;
      }
      markdown = markdown::render_pages(std::move(page.items), md_options, page.rects, page.lines, context);
      if (last_render) detector_memo.forget_page(p);
      garbled_text = !markdown.empty() &&
                     (detector::text_quality::looks_garbled(markdown) || detector::text_quality::shows_broken_encoding(markdown));
      // Text that does not look garbled is not mostly symbols either.
      symbols_ruled_out = !garbled_text;
    }

    if (resource_classes.invisible_text_layer) intake::add_page_class_name(classes, p, kInvisibleTextLayer);
    if (garbled_text) intake::add_page_class_name(classes, p, detector::text_quality::kSuspectedGarbledText);
    if (resource_classes.scanned) intake::add_page_class_name(classes, p, kScanned);
    if (resource_classes.vector_text) intake::add_page_class_name(classes, p, kVectorText);
    auto words = classes.find(p);
    const bool has_class = words != classes.end() && !words->second.empty();

    record.needs_ocr = has_class || flagged || base::text::trim_white_space(markdown).empty() ||
                       (!symbols_ruled_out && detector::text_quality::mostly_symbols(markdown));
    if (record.needs_ocr) {
      result.ocr_pages.push_back(p);
      if (has_class) record.page_class = words->second.front();
    } else {
      record.markdown = std::move(markdown);
    }
    if (sink) sink(record);
    result.pages.push_back(std::move(record));
    if (progress) progress(++done, wanted.size());
  }
  for (auto& [number, list] : classes) result.page_classes.push_back({number, std::move(list)});
  return result;
}

}  // namespace folioscan::intake
