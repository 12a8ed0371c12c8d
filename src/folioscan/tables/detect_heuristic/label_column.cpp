// Row labels standing left of a small-font table of figures: the table's
// columns were found from its figures, so the labels (set further left and
// often ragged) are picked up here as a first column.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_heuristic/cell_collections.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/detect_heuristic/orderings.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_heuristic {
namespace {

constexpr std::size_t kMinLabelColumns = 2;
constexpr std::size_t kMaxLabelColumns = 3;
constexpr std::size_t kMinLabelRows = 5;
// Filled cells that must be figures.
constexpr float kNumericShare = 0.7f;
// A label lies within this of its row and this far left of the first column.
constexpr float kLabelRowReach = 5.0f;
constexpr float kLabelGap = 10.0f;
// Rows with a label: at least two fifths of the rows.
constexpr std::size_t kLabelRowsNum = 2;
constexpr std::size_t kLabelRowsDen = 5;

}  // namespace

std::vector<IndexedItem> recover_label_column(PlacedTable& placed, const std::vector<IndexedItem>& candidates,
                                              const ClaimedTest& taken, const Region& region) {
  auto& t = placed.table;
  const std::size_t cols = t.columns.size();
  const std::size_t rows = t.rows.size();
  if (cols < kMinLabelColumns || cols > kMaxLabelColumns || rows < kMinLabelRows || t.cells.size() != rows) return {};
  const std::size_t filled = nonempty_trimmed_cell_texts(t.cells).size();
  const std::size_t numeric = count_numeric_cells(t.cells, 0);
  if (filled == 0 || static_cast<float>(numeric) < kNumericShare * static_cast<float>(filled)) return {};

  const float x0 = t.columns.front();
  const std::unordered_set<std::size_t> own(t.item_indices.begin(), t.item_indices.end());
  // Each label goes to its nearest row only (the first of equals): a label
  // halfway between two close rows must not be printed in both.
  std::vector<std::vector<IndexedItem>> labels(rows);
  for (const auto& p : candidates) {
    const auto& it = *p.second;
    if (taken(p.first) || own.count(p.first) || !(it.x < x0 - kLabelGap)) continue;
    if (!(it.y >= region.y_from && it.y <= region.y_to)) continue;
    std::size_t best = rows;
    float best_d = std::numeric_limits<float>::infinity();
    for (std::size_t r = 0; r < rows; ++r) {
      const float d = std::fabs(it.y - t.rows[r]);
      if (d < kLabelRowReach && d < best_d) {
        best = r;
        best_d = d;
      }
    }
    if (best < rows) labels[best].push_back(p);
  }
  std::size_t with = 0;
  for (const auto& l : labels) with += l.empty() ? 0 : 1;
  if (with == 0 || with < kLabelRowsNum * rows / kLabelRowsDen) return {};
  tables::log::detect_heuristic().debug("recovering label column: {}/{} rows have labels to the left", with, rows);

  float min_x = std::numeric_limits<float>::infinity();
  std::vector<IndexedItem> added;
  for (auto& p : placed.places) ++p.col;
  for (std::size_t r = 0; r < rows; ++r) {
    sort_pairs_by_item_x_partial(labels[r]);
    std::string cell;
    const common::TextItem* prev = nullptr;
    for (const auto& p : labels[r]) {
      min_x = std::min(min_x, p.second->x);
      cell_text::push_item_text(cell, prev, *p.second, p.second->text);
      t.item_indices.push_back(p.first);
      placed.places.push_back({r, 0});
      added.push_back(p);
    }
    t.cells[r].insert(t.cells[r].begin(), std::move(cell));
  }
  t.columns.insert(t.columns.begin(), min_x);
  return added;
}

}  // namespace folioscan::tables::detect_heuristic
