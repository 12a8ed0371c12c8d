/*
 * Finds a table on a page from the alignment of its text alone. Column ranges come from the layout
 * code and may be split by a header row; the lines inside them then give the row positions.
 * Quarter-turned labels that stand across rows are found against those positions and the lines are
 * grouped again without them. Items go into cells in input order, marker-only rows are folded
 * away, and counts over the finished grid decide whether it is kept. Row positions and grid rows
 * are parallel and must change together.
 */
#include "folioscan/tables/column_table.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/newspaper_evidence.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/row_lookup.h"
#include "folioscan/tables/shared_routines.h"
#include "folioscan/tables/table_orderings.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables {
namespace {

using common::TextItem;

// Header-row refinement: heights closer than this are one height, and only
// the topmost few are tried as the header.
constexpr float kHeightTolerance = 3.0f;
constexpr std::size_t kHeaderHeightsTried = 5;
// A marker row folds into a neighbour at most this far away.
constexpr float kMarkerFoldDistance = 10.0f;
// Counted in decoded characters, not bytes, so a dagger of three UTF-8 bytes is one.
constexpr std::size_t kMaxMarkerChars = 2;
// Acceptance, as integer ratios: fill at least 15 %, cell length mean at most
// 40 bytes and at most a tenth above 80, at most 15 % sentence-like cells and
// at most 60 % of the filled cells in one column.
constexpr std::size_t kMinFillPercent = 15;
constexpr std::size_t kMaxMeanCellBytes = 40;
constexpr std::size_t kLongCellBytes = 80;
constexpr std::size_t kMaxSentencePercent = 15;
constexpr std::size_t kMaxColumnSharePercent = 60;
constexpr std::size_t kMinSentenceBytes = 21;

float overlap(const TextItem& it, const ColumnRange& r) {
  // Clamped at zero, so ranges that only touch count as no overlap. An item from 10 to 30 against
  // a range from 25 to 60 gives 5.
  return std::max(0.0f, std::min(it.x + it.width, r.second) - std::max(it.x, r.first));
}

// Without the subtraction a raised mark could miss the row of the line it belongs to.
float row_key(const TextItem& it) { return extractor::rotated_baseline(it) - it.rise; }

bool is_text(const TextItem& it) {
  return it.kind == common::TextItemKind::Text || it.kind == common::TextItemKind::FormField;
}

// Indices come out in input order, which is also the order in which texts are later appended to a
// cell.
std::vector<std::size_t> page_item_indices(const std::vector<TextItem>& items, std::uint32_t page) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].page == page && is_text(items[i])) out.push_back(i);
  return out;
}

// The one range an item has positive overlap with; none when it has none or
// reaches into several.
std::optional<std::size_t> sole_range(const TextItem& it, const std::vector<ColumnRange>& ranges) {
  std::optional<std::size_t> found;
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    if (!(overlap(it, ranges[r]) > 0)) continue;
    // A second range with any positive overlap, however small, leaves the item without a column.
    if (found) return std::nullopt;
    found = r;
  }
  return found;
}

// Splits the ranges that hold two or more labels of a header row; none when
// no range splits.
std::optional<std::vector<ColumnRange>> split_by_header_row(const std::vector<ColumnRange>& ranges,
                                                            const std::vector<const TextItem*>& row) {
  std::vector<ColumnRange> out;
  bool split = false;
  for (const auto& range : ranges) {
    const ItemRefs inside = items_in_x_band(row, range.first, range.second);
    if (inside.size() < 2) {
      out.push_back(range);
      continue;
    }
    std::vector<float> xs = item_xs(inside);
    common::sort_f32_asc(xs);
    const float x0 = xs[0], x1 = xs[1];
    const auto first = std::find_if(inside.begin(), inside.end(), [&](const TextItem* it) { return it->x == x0; });
    // The cut lies halfway between the right edge of the leftmost label and the left edge of the
    // next. A label at 100 that is 40 wide, followed by one at 180, gives 160.
    const float m = (x0 + (*first)->width + x1) * 0.5f;
    out.emplace_back(range.first, m);
    // Each range is cut once at most, so with three labels the right part keeps the second and
    // third. The parts share the cut as their common edge.
    out.emplace_back(m, range.second);
    split = true;
  }
  if (!split) return std::nullopt;
  return out;
}

std::vector<ColumnRange> refine_from_header_row(std::vector<ColumnRange> ranges, const std::vector<TextItem>& items,
                                                const std::vector<std::size_t>& page_items) {
  std::vector<float> heights;
  heights.reserve(page_items.size());
  for (std::size_t i : page_items) heights.push_back(items[i].y);
  common::sort_f32_desc(heights);
  // Relies on the descending sort just done: the topmost height of each cluster is the one kept,
  // and the loop below tries heights from the top down.
  dedup_f32_within(heights, kHeightTolerance);
  for (std::size_t h = 0; h < heights.size() && h < kHeaderHeightsTried; ++h) {
    const float height = heights[h];
    std::vector<const TextItem*> row;
    for (std::size_t i : page_items)
      if (std::fabs(items[i].y - height) < kHeightTolerance) row.push_back(&items[i]);
    // A row with fewer items than there are columns cannot label them all. The first height whose
    // row splits some range wins, and lower ones are not tried.
    if (row.size() < ranges.size()) continue;
    if (auto split = split_by_header_row(ranges, row)) {
      tables::log::tables().debug("column refinement: {} -> {} columns from header row at y={:.1f}", ranges.size(),
                                 split->size(), height);
      return std::move(*split);
    }
  }
  return ranges;
}

bool is_marker_char(char32_t c) {
  switch (c) {
    case U'#': case U'*': case U'O': case U'o': case 0xB0: case 0xBA: case 0x2020: case 0x2021: return true;
    default: return false;
  }
}

bool is_marker_text(std::string_view t) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < t.size();) {
    const auto [cp, len] = base::text::decode_at(t, i);
    if (!is_marker_char(cp) || ++chars > kMaxMarkerChars) return false;
    i += len;
  }
  return chars > 0;
}

bool filled(const std::string& cell) { return !base::text::trim_white_space(cell).empty(); }

// Folds each row that holds only a footnote marker into the nearer
// neighbour within reach (the row above on a tie).
void fold_marker_rows(CellGrid& grid, std::vector<float>& rows) {
  std::size_t r = 0;
  while (r < grid.size()) {
    std::optional<std::size_t> only;
    std::size_t count = 0;
    for (std::size_t c = 0; c < grid[r].size(); ++c)
      if (filled(grid[r][c])) ++count, only = c;
    // `only` is set whenever the count is one, so it is read just in that case.
    const std::string marker = count == 1 ? std::string(base::text::trim_white_space(grid[r][*only])) : std::string();
    if (count != 1 || !is_marker_text(marker)) {
      ++r;
      continue;
    }
    std::optional<std::size_t> target;
    float best = 0;
    // With rows at 700, 694 and 680, a marker at 694 is 6 from the row above and 14 from the one
    // below, so it goes up. The strict comparison further down leaves a tie with the row above.
    if (r > 0) {
      const float d = std::fabs(rows[r - 1] - rows[r]);
      if (d <= kMarkerFoldDistance) target = r - 1, best = d;
    }
    if (r + 1 < grid.size()) {
      const float d = std::fabs(rows[r] - rows[r + 1]);
      if (d <= kMarkerFoldDistance && (!target || d < best)) target = r + 1;
    }
    if (!target) {
      ++r;
      continue;
    }
    // The marker stays in its column and goes behind any text there, even when it stood above that
    // row: "12.5" with "*" becomes "12.5*".
    std::string& cell = grid[*target][*only];
    if (filled(cell)) {
      cell += marker;
    } else {
      cell = marker;
    }
    // Both erasures keep rows[i] the position of grid[i]. `r` is not advanced, because the next
    // row has moved into this place and needs its own test.
    grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(r));
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
  }
}

struct GridCounts {
  std::size_t filled = 0, multi_rows = 0, long_cells = 0, sentences = 0, total_bytes = 0, fullest_column = 0;
};

// `columns` must be at least the width of the widest row, since the per-column counts are indexed
// by cell. Lengths are those of the trimmed text, in bytes.
GridCounts count_grid(const CellGrid& grid, std::size_t columns) {
  GridCounts n;
  std::vector<std::size_t> per_column(columns, 0);
  for (const auto& row : grid) {
    std::size_t in_row = 0;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const auto t = base::text::trim_white_space(row[c]);
      if (t.empty()) continue;
      ++n.filled, ++in_row, ++per_column[c];
      n.total_bytes += t.size();
      n.long_cells += t.size() > kLongCellBytes;
      n.sentences = count_sentence_like_cells(n.sentences, row[c]);
    }
    // A row counts as multi-column from two filled cells on.
    n.multi_rows += in_row >= 2;
  }
  for (std::size_t v : per_column) n.fullest_column = std::max(n.fullest_column, v);
  return n;
}

}  // namespace

void dedup_f32_within(std::vector<float>& values, float tolerance) {
  if (values.size() < 2) return;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < values.size(); ++i) {
    // Comparing with the last kept value stops a slow drift from swallowing everything. At
    // tolerance 3, the values 700, 698, 696 keep 700 and 696. The values should be sorted, as
    // close values that are not neighbours can both survive.
    if (std::fabs(values[i] - values[kept - 1]) < tolerance) continue;
    values[kept++] = values[i];
  }
  values.resize(kept);
}

std::size_t count_sentence_like_cells(std::size_t count, const std::string& cell) {
  const auto t = base::text::trim_white_space(cell);
  if (t.size() < kMinSentenceBytes) return count;
  const char last = t.back();
  return last == '.' || last == '!' || last == '?' || last == ':' ? count + 1 : count;
}

ColumnLines group_column_lines(const std::vector<ColumnRange>& ranges, const std::vector<TextItem>& items,
                               std::uint32_t page, float tolerance, const std::unordered_set<std::size_t>& excluded) {
  std::vector<std::vector<TextItem>> groups(ranges.size());
  for (std::size_t i : page_item_indices(items, page)) {
    // With no ranges there is no group to push into, so the check guards the index below.
    if (excluded.count(i) || ranges.empty()) continue;
    const auto& it = items[i];
    std::size_t best = 0, touching = 0;
    float best_overlap = 0;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const float o = overlap(it, ranges[r]);
      if (o > 0) ++touching;
      if (o > best_overlap) best = r, best_overlap = o;
    }
    // An item across several ranges, such as a title over the columns, would otherwise add a row
    // position of its own.
    if (touching > 1) continue;
    groups[best].push_back(it);
  }
  ColumnLines out;
  out.per_column = lines_per_column_group(groups);
  // Positions taken so far, ordered, so that the nearest one is found by
  // halving; NaN is never near anything and is always taken.
  std::set<float> taken;
  // Positions are shared by all columns, and the first one taken stands for those near it. At
  // tolerance 5, a line at 500 in the first column absorbs one at 497 in the second.
  for (const auto& lines : out.per_column) {
    for (const auto& line : lines) {
      const float y = line.y;
      if (!std::isnan(y)) {
        // The nearest taken position is either the first one not below y or the one just before
        // it, so two comparisons are enough.
        auto above = taken.lower_bound(y);
        if (above != taken.end() && std::fabs(*above - y) < tolerance) continue;
        if (above != taken.begin() && std::fabs(*std::prev(above) - y) < tolerance) continue;
        taken.insert(y);
      }
      out.row_positions.push_back(y);
    }
  }
  common::sort_f32_desc(out.row_positions);
  return out;
}

std::unordered_set<std::size_t> rotated_row_spanners(const std::vector<TextItem>& items, std::uint32_t page,
                                                     const std::vector<float>& rows, float tolerance) {
  std::unordered_set<std::size_t> out;
  for (std::size_t i : page_item_indices(items, page)) {
    const auto& it = items[i];
    if (!is_quarter_turned(it.rotation)) continue;
    // A label may have no row of its own within the tolerance; the flag passed on says whether the
    // index means anything.
    const auto own = first_row_within(rows, row_key(it), tolerance, false);
    if (rotated_item_spans_edges(it, rows, own.has_value(), own.value_or(0))) out.insert(i);
  }
  return out;
}

std::optional<common::DetectedTable> detect_column_table(const std::vector<TextItem>& items, std::uint32_t page) {
  std::vector<ColumnRange> ranges = layout::detect_columns(items, page, false);
  if (ranges.size() < kMinColumnTableColumns) return std::nullopt;
  const auto page_items = page_item_indices(items, page);
  ranges = refine_from_header_row(std::move(ranges), items, page_items);

  std::unordered_set<std::size_t> excluded;
  // Nothing is excluded in this first pass, because a label can be seen to span rows only once row
  // positions exist. The second grouping removes the positions such labels brought in.
  ColumnLines lines = group_column_lines(ranges, items, page, kColumnRowTolerance, excluded);
  excluded = rotated_row_spanners(items, page, lines.row_positions, kColumnRowTolerance);
  if (!excluded.empty()) lines = group_column_lines(ranges, items, page, kColumnRowTolerance, excluded);

  if (layout::is_newspaper_layout(lines.per_column, ranges)) return std::nullopt;
  std::vector<float> rows = std::move(lines.row_positions);
  if (rows.size() < kMinColumnTableRows || rows.size() > kMaxColumnTableRows) return std::nullopt;

  const std::size_t columns = ranges.size();
  CellGrid grid(rows.size(), std::vector<std::string>(columns));
  // One previous item for each cell, as push_item_text needs. The pointers lead into `items`,
  // which stays unchanged throughout.
  std::vector<std::vector<const TextItem*>> last(rows.size(), std::vector<const TextItem*>(columns, nullptr));
  std::vector<std::size_t> indices;
  for (std::size_t i : page_items) {
    const auto& it = items[i];
    const auto column = sole_range(it, ranges);
    // Stricter than the line grouping, which puts an item overlapping no range into the first one.
    // Such an item can shape the rows but gets no cell, and its index is not reported.
    if (!column || excluded.count(i)) continue;
    const auto row = first_row_within(rows, row_key(it), kColumnRowTolerance, false);
    if (!row) continue;
    cell_text::push_item_text(grid[*row][*column], last[*row][*column], it, it.text);
    indices.push_back(i);
  }
  // Folding comes before counting, so that marker-only rows do not weigh against the fill and
  // multi-column tests.
  fold_marker_rows(grid, rows);

  const std::size_t cells = grid.size() * columns;
  const GridCounts n = count_grid(grid, columns);
  // Ten rows of four columns need 6 filled cells (600 against 15 * 40). A grid without any filled
  // cell ends here, so the count is above zero in the tests and ratios below.
  if (n.filled * 100 < kMinFillPercent * cells) return std::nullopt;
  if (2 * n.multi_rows < grid.size()) return std::nullopt;
  // With 50 filled cells the limits are 2000 bytes in total and 5 long cells.
  if (n.total_bytes > kMaxMeanCellBytes * n.filled || n.long_cells * 10 > n.filled) return std::nullopt;
  // Of 50 filled cells 7 may read like sentences; the eighth rejects the grid.
  if (n.sentences * 100 > kMaxSentencePercent * n.filled) return std::nullopt;
  // One column may hold 30 of 50 filled cells but not 31, which turns away a text column with
  // sparse neighbours.
  if (n.fullest_column * 100 > kMaxColumnSharePercent * n.filled) return std::nullopt;

  tables::log::tables().debug("column-based table: {} cols x {} rows, fill={:.0f}%, multi_col_rows={}", columns,
                             grid.size(), 100.0 * static_cast<double>(n.filled) / static_cast<double>(cells),
                             n.multi_rows);
  return new_detected_table(band_left_edges(ranges), std::move(rows), std::move(grid), std::move(indices));
}

}  // namespace folioscan::tables
