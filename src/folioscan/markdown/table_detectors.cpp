// The converter's detector set.
#include "folioscan/markdown/table_detectors.h"

#include <algorithm>

#include "folioscan/markdown/text_escape.h"
#include "folioscan/tables/column_table.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/format.h"
#include "folioscan/tables/hint_table.h"

namespace folioscan::markdown {

std::string markdown_table_text(const common::DetectedTable& table) {
  // A tab inside a cell is white space like any other; the contents list
  // separates title and page with one, which the Markdown writes as the
  // converter writes every dot leader.
  common::DetectedTable flat = table;
  for (auto& row : flat.cells)
    for (auto& cell : row) std::replace(cell.begin(), cell.end(), '\t', ' ');
  std::string text = tables::format::table_to_markdown(flat, &escape_markdown_text);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t')
      out += kContentsLeader;
    else
      out += c;
  }
  return out;
}

const TableDetectorSet& default_table_detectors() {
  static const TableDetectorSet set = [] {
    TableDetectorSet s;
    s.hint = [](const std::vector<common::TextItem>& items, const std::vector<tables::detect_rects::RectBox>& rects) {
      return tables::detect_hint_table(items, rects);
    };
    s.heuristic = [](const std::vector<common::TextItem>& items, float base, bool small_font_only, float text_width) {
      return tables::detect_heuristic::detect_heuristic_tables(items, base, small_font_only, text_width);
    };
    s.column = [](const std::vector<common::TextItem>& items, std::uint32_t page) {
      return tables::detect_column_table(items, page);
    };
    s.render = [](const common::DetectedTable& t) { return markdown_table_text(t); };
    return s;
  }();
  return set;
}

}  // namespace folioscan::markdown
