// The converter's detector set.
#include "folioscan/markdown/table_detectors.h"

#include "folioscan/tables/column_table.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/format.h"
#include "folioscan/tables/hint_table.h"

namespace folioscan::markdown {

const TableDetectorSet& default_table_detectors() {
  static const TableDetectorSet set = [] {
    TableDetectorSet s;
    s.hint = [](const std::vector<TextItem>& items, const std::vector<tables::detect_rects::RectBox>& rects) {
      return tables::detect_hint_table(items, rects);
    };
    s.heuristic = [](const std::vector<TextItem>& items, float base, bool small_font_only, float text_width) {
      return tables::detect_heuristic::detect_heuristic_tables(items, base, small_font_only, text_width);
    };
    s.column = [](const std::vector<TextItem>& items, std::uint32_t page) {
      return tables::detect_column_table(items, page);
    };
    s.render = [](const DetectedTable& t) { return tables::format::table_to_markdown(t); };
    return s;
  }();
  return set;
}

}  // namespace folioscan::markdown
