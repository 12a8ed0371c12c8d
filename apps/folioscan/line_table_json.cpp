/*
 * Connects the ruling-line table detector to the extraction and to the printed table output. The
 * callback and the printer call the detector with the same two flags, so both work with the same
 * settings. For each page the printer writes the unclaimed tables first and then one line of grid
 * regions.
 */
#include "line_table_json.h"

#include <nlohmann/json.hpp>

#include <map>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "table_json.h"

namespace folioscan::cli {

extractor::LineTableDetector line_table_detector() {
  return [](const std::vector<common::TextItem>& items, const std::vector<common::PageLine>& lines,
            std::uint32_t page) { return tables::detect_lines::detect_line_tables(items, lines, page, true, true); };
}

void append_line_table_lines(std::string& out, std::uint32_t page, const std::vector<common::TextItem>& items,
                             const std::vector<common::PageLine>& lines,
                             const std::vector<common::PageRect>& rects,
                             const std::vector<common::DetectedTable>& claimed) {
  namespace dl = tables::detect_lines;
  for (const auto& t : dl::detect_line_tables(items, lines, page, true, true)) {
    // One shared item is enough to drop a table, so the same text is not printed again under a
    // second detector.
    const bool taken = std::any_of(claimed.begin(), claimed.end(),
                                   [&](const common::DetectedTable& c) { return dl::shares_item(t, c); });
    if (!taken) append_table_line(out, page, "lines", t);
  }
  using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;
  // Numbers in this Json type are floats, so 0.1f prints as 0.1 and not as 0.10000000149011612.
  Json regions = Json::array();
  for (const auto& b : dl::table_regions_from_rule_grids(lines, rects, page)) regions.push_back({b[0], b[1], b[2], b[3]});
  // An indent of -1 keeps the object on one line. A page without regions still gets its line, with
  // an empty array.
  out += Json{{"page", page}, {"rule_grid_regions", regions}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

}  // namespace folioscan::cli
