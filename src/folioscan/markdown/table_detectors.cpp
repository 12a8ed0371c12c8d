// The converter's detector set.
#include "folioscan/markdown/table_detectors.h"

#include "folioscan/tables/column_table.h"
#include "folioscan/tables/hint_table.h"

namespace folioscan::markdown {

const TableDetectorSet& default_table_detectors() {
  static const TableDetectorSet set = [] {
    TableDetectorSet s;
    s.hint = [](const std::vector<TextItem>& items, const std::vector<tables::detect_rects::RectBox>& rects) {
      return tables::detect_hint_table(items, rects);
    };
    s.heuristic = [](const std::vector<TextItem>&, float, bool, float) { return std::vector<DetectedTable>{}; };
    s.column = [](const std::vector<TextItem>& items, std::uint32_t page) {
      return tables::detect_column_table(items, page);
    };
    s.render = [](const DetectedTable&) { return std::string{}; };
    return s;
  }();
  return set;
}

}  // namespace folioscan::markdown
