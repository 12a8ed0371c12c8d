/*
 * Orders, filters and projects text items and cell strings, and finds the column nearest an x.
 * Only the entry sort changes its argument; the other routines read their input and return new
 * values. The nearest-column lookup takes its tolerance from the smallest spacing between columns,
 * which the gap helper supplies. Filters return pointers into the caller's data rather than
 * copies, so that data must outlive the results.
 */
#include "folioscan/tables/table_orderings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/text/unicode_space.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/single_column.h"

namespace folioscan::tables::grid {
namespace {

// Gaps this small are the same position read twice.
constexpr float kMinPositionGap = 0.1f;
// The reach of a lone column, and the clamp of the tolerance between columns.
constexpr float kLoneColumnReach = 50.0f;
constexpr float kMinColumnTolerance = 25.0f;
constexpr float kMaxColumnTolerance = 50.0f;

}  // namespace

void sort_entries_by_y_desc(std::vector<Entry>& entries) {
  // NaN compares equal to everything, which is no order; placing NaN last
  // makes it one (finite and infinite y descending, then NaN).
  common::stable_sort(entries, [](const Entry& a, const Entry& b) {
    const float ya = a.second->y, yb = b.second->y;
    // This test has to come first: with NaN on both sides it returns false, as a strict ordering
    // must for two equal elements.
    if (std::isnan(ya)) return false;
    if (std::isnan(yb)) return true;
    return ya > yb;
  });
}

std::vector<Entry> items_in_header_band(const std::vector<common::TextItem>& items, float min_font_size,
                                        float top_y, float band_height) {
  std::vector<Entry> out;
  // Each entry keeps the address of an element of `items`, so that vector must not be resized or
  // destroyed while the result is in use.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (!it.strikethrough && it.font_size > min_font_size && it.y > top_y && it.y <= top_y + band_height)
      out.emplace_back(i, &it);
  }
  return out;
}

std::vector<float> position_gaps(const std::vector<float>& ascending) {
  std::vector<float> out;
  for (std::size_t i = 1; i < ascending.size(); ++i) {
    const float gap = ascending[i] - ascending[i - 1];
    // A NaN gap fails this comparison, and so does a negative one from positions that are out of
    // order.
    if (gap > kMinPositionGap) out.push_back(gap);
  }
  return out;
}

std::vector<float> cluster_means(const std::vector<std::vector<float>>& clusters) {
  std::vector<float> out;
  out.reserve(clusters.size());
  for (const auto& c : clusters) {
    // Starting from -0 keeps the sign when a cluster holds only -0 values, since +0 plus -0 would
    // give +0. With no values the division below is -0 by 0, which is NaN.
    float sum = -0.0f;
    for (float v : c) sum += v;
    out.push_back(sum / static_cast<float>(c.size()));
  }
  return out;
}

float min_consecutive_gap(const std::vector<float>& positions) {
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 1; i < positions.size(); ++i) {
    const float d = std::fabs(positions[i] - positions[i - 1]);
    if (!std::isnan(d)) best = std::min(best, d);
  }
  return best;
}

NearestPosition nearest_column(const std::vector<float>& columns, float x) {
  if (columns.empty()) return {};
  // The index is 0 even when the column is out of reach, so callers must look at `found` first.
  if (columns.size() == 1) return {std::fabs(x - columns[0]) < kLoneColumnReach, 0};
  // Columns at 100, 160 and 300 have a smallest gap of 60, hence a tolerance of 30. A gap of 30
  // gives 15, raised to 25; a gap of 200 gives 100, cut to 50.
  const float tolerance =
      std::clamp(min_consecutive_gap(columns) * 0.5f, kMinColumnTolerance, kMaxColumnTolerance);
  std::size_t best = 0;
  float best_d = std::fabs(x - columns[0]);
  for (std::size_t i = 1; i < columns.size(); ++i) {
    const float d = std::fabs(x - columns[i]);
    // A NaN distance never replaces; a NaN first distance is replaced by any
    // number, so a NaN position cannot shadow the real ones.
    if (d < best_d || (std::isnan(best_d) && !std::isnan(d))) {
      best = i;
      best_d = d;
    }
  }
  // Strict, so x 150 between columns at 100 and 200 is not found: both distances are 50 and so is
  // the tolerance. A distance that is still NaN fails here too.
  return {best_d < tolerance, best};
}

}  // namespace folioscan::tables::grid

namespace folioscan::tables {

ItemRefs items_near_y(const ItemRefs& items, float line_y, float tolerance) {
  ItemRefs out;
  for (const auto* it : items)
    if (std::fabs(it->y - line_y) < tolerance) out.push_back(it);
  return out;
}

// With the right end open, an item exactly on the edge between two adjoining bands falls in the
// right-hand band only.
ItemRefs items_in_x_band(const ItemRefs& items, float left, float right) {
  ItemRefs out;
  for (const auto* it : items)
    if (left <= it->x && it->x < right) out.push_back(it);
  return out;
}

std::vector<float> item_xs(const ItemRefs& items) {
  std::vector<float> out;
  out.reserve(items.size());
  for (const auto* it : items) out.push_back(it->x);
  return out;
}

std::vector<float> band_left_edges(const std::vector<std::pair<float, float>>& bands) {
  std::vector<float> out;
  out.reserve(bands.size());
  for (const auto& b : bands) out.push_back(b.first);
  return out;
}

std::vector<float> consecutive_gaps(const std::vector<float>& values, std::size_t window) {
  std::vector<float> out;
  // At least 2 keeps `i + 1` inside the vector. A wider window only drops pairs at the end: five
  // values with a window of 3 give three gaps, each still between direct neighbours.
  window = std::max<std::size_t>(window, 2);
  for (std::size_t i = 0; i + window <= values.size(); ++i) out.push_back(values[i + 1] - values[i]);
  return out;
}

std::size_t max_nonempty_cells_per_row(const std::vector<std::vector<std::string>>& rows, std::size_t initial) {
  std::size_t best = initial;
  for (const auto& row : rows) {
    const auto filled = static_cast<std::size_t>(
        std::count_if(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); }));
    best = std::max(best, filled);
  }
  return best;
}

// The pointers refer to strings inside `rows`, so they last only as long as those rows are left
// unchanged.
std::vector<const std::string*> iter_nonempty_trimmed_cells(const std::vector<std::vector<std::string>>& rows) {
  std::vector<const std::string*> out;
  for (const auto& row : rows)
    for (const auto& c : row)
      if (!base::text::trim_white_space(c).empty()) out.push_back(&c);
  return out;
}

// One entry is added for each group, so a result index is also the index of its column group.
std::vector<std::vector<layout::TextLine>> lines_per_column_group(
    const std::vector<std::vector<common::TextItem>>& groups) {
  std::vector<std::vector<layout::TextLine>> out;
  out.reserve(groups.size());
  for (const auto& g : groups)
    out.push_back(layout::group_single_column(g, layout::kDefaultPageWordGapRatio, false));
  return out;
}

}  // namespace folioscan::tables
