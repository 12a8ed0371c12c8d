/*
 * Turns one page's rectangle detection into JSON lines appended to the caller's string: a line per
 * table, then one with the hint regions and one with the chart regions. Those last two are written
 * even when their lists are empty, so a page without tables still yields two lines. It also builds
 * the detector callbacks given to the extraction, where the rectangle one runs the same detection
 * but keeps the tables alone.
 */
#include "table_json.h"

#include <nlohmann/json.hpp>

#include <map>

#include "folioscan/tables/detect_rects/detect_rects.h"
#include "line_table_json.h"

namespace folioscan::cli {
namespace {

// Single-precision numbers so that coordinates print in their shortest form.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// Indent -1 keeps the value on one line, as dump escapes line feeds inside strings. The replace
// handler writes U+FFFD for invalid UTF-8 in a cell, where the default handler would throw.
void append(std::string& out, const Json& j) {
  out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

}  // namespace

void append_table_line(std::string& out, std::uint32_t page, const char* detector, const common::DetectedTable& t) {
  Json j;
  // Objects are kept in a std::map, so the keys print sorted (cells, columns, detector and so on),
  // whatever the order of these assignments.
  j["page"] = page;
  j["detector"] = detector;
  j["columns"] = t.columns;
  j["rows"] = t.rows;
  j["cells"] = t.cells;
  j["item_indices"] = t.item_indices;
  j["is_contents_table"] = t.is_contents_table;
  append(out, j);
}

extractor::TableDetectors table_detectors() {
  extractor::TableDetectors d;
  d.rects = [](const std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
               std::uint32_t page) { return tables::detect_rects::detect_rect_tables(items, rects, page).tables; };
  d.lines = line_table_detector();
  return d;
}

std::vector<common::DetectedTable> append_table_lines(std::string& out, std::uint32_t page, const std::vector<common::TextItem>& items,
                                                        const std::vector<common::PageRect>& rects) {
  namespace dr = tables::detect_rects;
  const auto result = dr::detect_rect_tables(items, rects, page);
  for (const auto& t : result.tables) append_table_line(out, page, "rects", t);
  Json hints = Json::array();
  for (const auto& h : result.hints) {
    Json boxes = Json::array();
    for (const auto& b : h.rects) boxes.push_back({b.x, b.y, b.width, b.height});
    hints.push_back({{"top", h.top}, {"bottom", h.bottom}, {"left", h.left}, {"right", h.right}, {"rects", boxes}});
  }
  append(out, Json{{"page", page}, {"hints", hints}});
  Json charts = Json::array();
  for (const auto& r : dr::chart_regions(items, rects, page)) charts.push_back({r[0], r[1], r[2], r[3]});
  append(out, Json{{"page", page}, {"chart_regions", charts}});
  return result.tables;
}

}  // namespace folioscan::cli
