// The converter's entry on a loaded document.
#include "folioscan/intake/convert_loaded_document.h"

#include <map>
#include <set>
#include <utility>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/layout/page_numbers.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/render_pages.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/detect_struct/struct_tree.h"

namespace folioscan::intake {
namespace {

extractor::TableDetectors underline_table_detectors() {
  extractor::TableDetectors d;
  d.rects = [](const std::vector<extractor::TextItem>& items, const std::vector<extractor::PageRect>& rects,
               std::uint32_t page) { return tables::detect_rects::detect_rect_tables(items, rects, page).tables; };
  d.lines = [](const std::vector<extractor::TextItem>& items, const std::vector<extractor::PageLine>& lines,
               std::uint32_t page) { return tables::detect_lines::detect_line_tables(items, lines, page, true, true); };
  return d;
}

// The largest u32 stands for no page: it has no page number after it.
constexpr std::uint32_t kNoPageIndex = 0xFFFFFFFFu;

}  // namespace

base::Result<ConversionResult, std::string> convert_loaded_document(
    const pdf::Document& doc, std::uint32_t page_count, const std::optional<std::vector<std::uint32_t>>& selection,
    const ConversionProgress& progress, const ConversionSwitches& switches) {
  std::vector<std::uint32_t> wanted;
  if (selection) {
    wanted = *selection;
  } else {
    for (std::uint32_t i = 0; i < page_count; ++i) wanted.push_back(i);
  }
  const auto maps = tounicode::scan_document_char_maps(doc);
  extractor::DriverOptions options;
  if (selection) {
    std::set<std::uint32_t> context;
    for (std::uint32_t s : *selection)
      if (s != kNoPageIndex) context.insert(s + 1);
    options.requested_pages = std::move(context);
  }
  options.detectors = underline_table_detectors();
  // Tagged files from TeX name their marked content through the page's
  // property lists; the tree's ids reach the items only this way.
  if (switches.tagged) options.extraction.named_marked_content = true;
  auto extraction = extractor::extract_page_text(doc, maps, options);
  if (!extraction.ok()) return base::Err(std::move(extraction).error());
  auto& ex = *extraction;

  auto layout = extractor::layout::group_page_items(ex.items, page_count);
  const auto charts = markdown::chart_regions_by_page(ex.items, ex.rects, ex.lines);
  const float base = markdown::analysis::font_size_stats(layout.items).body_size;
  const auto md_options = markdown::converter_markdown_options(base);
  tables::detect_struct::PageStructTables struct_tables;
  tables::detect_struct::StructRoles struct_roles;
  if (switches.tagged) {
    auto tree = tables::detect_struct::read_struct_tree(doc, tables::detect_struct::StructTreeRequest{true, true});
    struct_tables = tables::detect_struct::struct_tables_by_page(tree.tables);
    struct_roles = std::move(tree.roles);
  }

  // Each page's items with their layout marks, rectangles and segments.
  struct PageInput {
    std::vector<extractor::TextItem> items;
    std::vector<std::uint8_t> marks;
    std::vector<extractor::PageRect> rects;
    std::vector<extractor::PageLine> lines;
  };
  std::set<std::uint32_t> needed;
  for (std::uint32_t s : wanted)
    if (s < page_count) needed.insert(s + 1);
  std::map<std::uint32_t, PageInput> inputs;
  for (std::size_t i = 0; i < ex.items.size(); ++i) {
    const auto& it = ex.items[i];
    if (!needed.count(it.page)) continue;
    if (i >= layout.number_mask.size()) continue;
    auto& in = inputs[it.page];
    in.items.push_back(it);
    in.marks.push_back(layout.number_mask[i] ? 1 : 0);
  }
  for (const auto& r : ex.rects)
    if (needed.count(r.page)) inputs[r.page].rects.push_back(r);
  for (const auto& l : ex.lines)
    if (needed.count(l.page)) inputs[l.page].lines.push_back(l);

  ConversionResult result;
  result.pages.reserve(wanted.size());
  std::size_t done = 0;
  for (std::uint32_t s : wanted) {
    PageMarkdown page{s, {}};
    if (s < page_count) {
      auto it = inputs.find(s + 1);
      if (it != inputs.end() && !it->second.items.empty()) {
        // The call sees this page only, so it gets only this page's share
        // of the document-wide maps.
        const std::uint32_t p = s + 1;
        markdown::RenderContext context;
        if (auto r = ex.word_gap_ratios.find(p); r != ex.word_gap_ratios.end()) context.page_layout_factors[p] = r->second;
        context.excluded_item_pages.emplace();
        if (layout.pages_with_numbers.count(p)) context.excluded_item_pages->insert(p);
        context.item_exclusion_flags = it->second.marks;
        context.chart_regions.emplace();
        if (auto c = charts.find(p); c != charts.end()) (*context.chart_regions)[p] = c->second;
        context.last_page = page_count;
        if (switches.tagged) {
          if (auto t = struct_tables.find(p); t != struct_tables.end()) context.struct_tables = t->second;
          context.struct_roles.emplace();
          if (auto r = struct_roles.find(p); r != struct_roles.end()) (*context.struct_roles)[p] = r->second;
        }
        // A copy: a page selected twice is rendered twice.
        page.markdown = markdown::render_pages(it->second.items, md_options, it->second.rects, it->second.lines,
                                               context);
      }
    }
    result.pages.push_back(std::move(page));
    if (progress) progress(++done, wanted.size());
  }
  return result;
}

}  // namespace folioscan::intake
