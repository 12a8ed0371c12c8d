// A table's heading line often sits a little apart from its body and in a
// font the body's statistics do not pick up: look in a band just above the
// top row for one line that spreads over the table's columns.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "folioscan/fonts/text_utils.h"
#include "folioscan/tables/grid/grid.h"

namespace folioscan::tables::grid {
namespace {

// The band above a one-row table, and the bounds of the band as twice the
// mean row pitch.
constexpr float kOneRowBand = 30.0f;
constexpr float kMinBand = 10.0f;
constexpr float kMaxBand = 40.0f;
// Items whose y differ by less than this lie on one line.
constexpr float kLineReach = 5.0f;
// A heading needs text over at least this many columns, from as many items.
constexpr std::size_t kMinHeaderCells = 2;

}  // namespace

void recover_header_row(common::DetectedTable& table, const std::vector<common::TextItem>& page_items,
                        float min_font_size) {
  if (table.rows.empty() || table.columns.empty()) return;
  const float top = table.rows.front();
  const float band =
      table.rows.size() == 1
          ? kOneRowBand
          : std::fmin(kMaxBand, std::fmax(kMinBand, 2.0f * (top - table.rows.back()) /
                                                        static_cast<float>(table.rows.size() - 1)));

  std::vector<IndexedItem> candidates = items_in_header_band(page_items, min_font_size, top, band);
  if (candidates.empty()) return;
  sort_entries_by_y_desc(candidates);

  // The band is a few lines tall, so there are only a few groups to look at.
  std::vector<std::vector<IndexedItem>> groups;
  for (const auto& c : candidates) {
    bool joined = false;
    for (auto& g : groups) {
      if (std::fabs(g.front().second->y - c.second->y) < kLineReach) {
        g.push_back(c);
        joined = true;
        break;
      }
    }
    if (!joined) groups.push_back({c});
  }
  const std::vector<IndexedItem>& line = groups.back();

  std::vector<std::string> cells(table.columns.size());
  std::vector<std::size_t> placed;
  for (const auto& [index, item] : line) {
    const NearestPosition col = nearest_column(table.columns, item->x);
    const std::string_view text = fonts::text_utils::trim_ws(item->text);
    if (!col.found || text.empty()) continue;
    std::string& cell = cells[col.index];
    if (!cell.empty()) cell += ' ';
    cell += text;
    placed.push_back(index);
  }
  std::size_t filled = 0;
  for (const auto& c : cells) filled += c.empty() ? 0 : 1;
  if (filled < kMinHeaderCells || placed.size() < kMinHeaderCells) return;

  table.rows.insert(table.rows.begin(), line.front().second->y);
  table.cells.insert(table.cells.begin(), std::move(cells));
  table.item_indices.insert(table.item_indices.end(), placed.begin(), placed.end());
}

}  // namespace folioscan::tables::grid
