/*
 * Turns text printed just above a table into its header row. Items the table does not yet hold are
 * gathered from a window around its columns, grouped into lines by y and ordered from the lowest
 * up. Lines close enough to the table and to each other have their items placed by
 * align_to_columns, and each column's words are then joined from the top line down. The table is
 * written only after the last check, so a false result leaves it untouched.
 */
#include "folioscan/tables/detect_struct/header_recovery.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_set>

#include "folioscan/common/stable_sort.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/row_routines.h"
#include "folioscan/tables/rtl_cells.h"

namespace folioscan::tables::detect_struct {
namespace {

struct Line {
  float y = 0;
  std::vector<IndexedItem> items;
};

void append_word(std::string& to, std::string_view text) {
  if (!to.empty()) to += ' ';
  to += text;
}

std::vector<Line> candidate_lines(const common::DetectedTable& table, const std::vector<common::TextItem>& items,
                                  std::uint32_t page) {
  const float left = table.columns.front() - kHeaderWindowLeft;
  const float right = table.columns.back() + kHeaderWindowRight;
  const float top = table.rows.front();
  const std::unordered_set<std::size_t> taken(table.item_indices.begin(), table.item_indices.end());
  std::vector<Line> lines;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    // Items of another page in the list are no header of this table.
    if (it.page != page || taken.count(i) || extractor::chars::trim(it.text).empty()) continue;
    // Written as a negated acceptance test so that an item with a NaN coordinate is skipped. For
    // columns from 50 to 400, x may run from 25 to 520.
    if (!(it.y > top && it.y - top <= kHeaderWindowAbove && left <= it.x && it.x <= right)) continue;
    // Lines are at least the tolerance apart inside a bounded window, so
    // there are only a handful of them.
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const Line& l) { return std::fabs(it.y - l.y) < kHeaderLineTolerance; });
    // A line keeps the y of its first item: after 700, an item at 704 joins, but one at 708 is 8
    // away and starts a new line.
    if (line == lines.end()) line = lines.insert(lines.end(), Line{it.y, {}});
    line->items.emplace_back(i, &it);
  }
  for (auto& l : lines)
    common::stable_sort(l.items, [](const IndexedItem& a, const IndexedItem& b) { return a.second->x < b.second->x; });
  // Lowest line first: the caller takes the front line as the one nearest the table and climbs
  // from there.
  common::stable_sort(lines, [](const Line& a, const Line& b) { return a.y < b.y; });
  return lines;
}

}  // namespace

bool recover_header_row(common::DetectedTable& table, const std::vector<common::TextItem>& items, std::uint32_t page) {
  const std::size_t ncols = table.columns.size();
  const float top = table.rows.front();
  const std::vector<Line> lines = candidate_lines(table, items, page);
  if (lines.empty() || lines.front().y - top > kHeaderMaxGap) return false;
  std::vector<const Line*> kept{&lines.front()};
  for (std::size_t l = 1; l < lines.size() && kept.size() < kMaxHeaderLines; ++l) {
    // The step is measured from the last kept line. Above a row at 600, lines at 620 and 640 are
    // kept, and one at 670 ends the climb.
    if (lines[l].y - kept.back()->y > kHeaderLineStep) break;
    kept.push_back(&lines[l]);
  }
  struct Placed {
    std::vector<std::string> columns;
    std::vector<std::size_t> indices;
  };
  std::vector<Placed> placed;
  std::set<std::size_t> filled, lowest_filled;
  for (const Line* line : kept) {
    // Items take distinct columns, so a line with more items than columns cannot fit, and the
    // whole header is given up.
    if (line->items.size() > ncols) return false;
    const auto assignment = align_to_columns(pair_item_xs(line->items), table.columns);
    if (assignment.size() != line->items.size()) return false;
    Placed p{std::vector<std::string>(ncols), {}};
    for (std::size_t k = 0; k < assignment.size(); ++k) {
      const std::size_t col = assignment[k];
      append_word(p.columns[col], extractor::chars::trim(line->items[k].second->text));
      p.indices.push_back(line->items[k].first);
      filled.insert(col);
      if (line == kept.front()) lowest_filled.insert(col);
    }
    placed.push_back(std::move(p));
  }
  // Up to four columns must all be filled, counting the kept lines together; from five on, one may
  // stay empty, so 6 columns need 5.
  const std::size_t needed = ncols < 5 ? ncols : ncols - 1;
  if (lowest_filled.size() < 2 || filled.size() < needed) return false;
  std::vector<std::string> merged(ncols);
  std::vector<std::size_t> indices;
  // The topmost line reads first.
  for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
    for (std::size_t c = 0; c < ncols; ++c)
      if (!p->columns[c].empty()) append_word(merged[c], p->columns[c]);
    indices.insert(indices.end(), p->indices.begin(), p->indices.end());
  }
  table.cells.insert(table.cells.begin(), std::move(merged));
  // The header stands at the y of its topmost line; cells and rows each gain one front entry and
  // stay parallel.
  table.rows.insert(table.rows.begin(), kept.back()->y);
  table.item_indices.insert(table.item_indices.end(), indices.begin(), indices.end());
  std::sort(table.item_indices.begin(), table.item_indices.end());
  table.item_indices.erase(std::unique(table.item_indices.begin(), table.item_indices.end()), table.item_indices.end());
  return true;
}

}  // namespace folioscan::tables::detect_struct
