// The converter's detector set.
#include "folioscan/markdown/table_detectors.h"

namespace folioscan::markdown {

const TableDetectorSet& default_table_detectors() {
  static const TableDetectorSet set = [] {
    TableDetectorSet s;
    s.hint = [](const std::vector<TextItem>&, const std::vector<tables::detect_rects::RectBox>&) {
      return std::optional<DetectedTable>{};
    };
    s.heuristic = [](const std::vector<TextItem>&, float, bool, float) { return std::vector<DetectedTable>{}; };
    s.column = [](const std::vector<TextItem>&, std::uint32_t) { return std::optional<DetectedTable>{}; };
    s.render = [](const DetectedTable&) { return std::string{}; };
    return s;
  }();
  return set;
}

}  // namespace folioscan::markdown
