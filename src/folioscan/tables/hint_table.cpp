/*
 * Builds a table from loose items in one forward pass: rectangle edges become columns, items
 * become pieces, the pieces' baselines become rows, and each piece then lands in a cell. Each
 * piece carries the index of its item, which is how the finished table lists the items it took.
 * The order matters: gap filling relies on the column count being checked first, and placement
 * needs columns and rows that are not empty. A region is handled by copying its items out, running
 * the same pass and translating the indices back to the page.
 */
#include "folioscan/tables/hint_table.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/row_lookup.h"
#include "folioscan/tables/shared_routines.h"
#include "folioscan/tables/table_orderings.h"

namespace folioscan::tables {
namespace {

using common::TextItem;

constexpr float kEdgeMergeDistance = 2.0f;
constexpr float kGapFillRatio = 1.5f;
constexpr float kColumnSlack = 2.0f;
constexpr float kRowDistance = 5.0f;
constexpr float kColumnStartSlack = 4.0f;
constexpr float kReachRatio = 1.5f;
constexpr float kLoneColumnReach = 30.0f;
constexpr std::string_view kCutMark = "~~~";

// A copy of an item with its own text, x and width; the other fields stay the item's. `source` is
// the item's index, shared by the pieces cut from it.
struct Piece {
  TextItem item;
  std::size_t source = 0;
};

// ASCII digits only, so "1,200", "-5" and an empty word do not count as numbers.
bool all_digits(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Distinct left edges, ascending. A NaN edge is no position: it would sort to
// one end and, compared with nothing, hide every other edge.
std::vector<float> column_starts(const std::vector<detect_rects::RectBox>& rects) {
  std::vector<float> lefts;
  for (const auto& r : rects)
    if (!std::isnan(r.x)) lefts.push_back(r.x);
  common::sort_f32_asc(lefts);
  std::vector<float> kept;
  // Measured from the last kept edge, so a chain of close edges cannot merge without end: 10,
  // 11.5, 13 keeps 10 and 13.
  for (float x : lefts)
    if (kept.empty() || std::fabs(x - kept.back()) > kEdgeMergeDistance) kept.push_back(x);
  return kept;
}

// Columns the rectangles skip, spaced like the others, within the column cap.
std::vector<float> fill_gaps(const std::vector<float>& starts) {
  // Needs at least two starts. For starts 0, 50, 100, 200, 250 the median gap is 50; the gap of
  // 100 exceeds 75, rounds to 2 spacings and gains one column at 150.
  std::vector<float> gaps = consecutive_gaps(starts);
  common::sort_f32_asc(gaps);
  const float m = gaps[gaps.size() / 2];
  std::vector<float> out{starts.front()};
  for (std::size_t k = 1; k < starts.size(); ++k) {
    const float d = starts[k] - starts[k - 1];
    if (d > kGapFillRatio * m) {
      // Rounded half away from zero; NaN and negative count as 0.
      double n = std::round(static_cast<double>(d) / static_cast<double>(m));
      if (!(n > 0)) n = 0;
      // Room is held back for the current start and those after it, so the total never passes the
      // cap and the subtraction cannot wrap.
      const std::size_t budget = kMaxHintColumns - out.size() - (starts.size() - k);
      // Compared as a double before the cast, so a huge or infinite ratio is turned away here. A
      // gap that does not fit the budget is left wholly unfilled.
      if (n > 1 && n - 1 <= static_cast<double>(budget)) {
        const auto count = static_cast<std::size_t>(n);
        const float step = d / static_cast<float>(count);
        for (std::size_t j = 1; j < count; ++j) out.push_back(starts[k - 1] + step * static_cast<float>(j));
      }
    }
    out.push_back(starts[k]);
  }
  return out;
}

// The largest index whose position is at most `limit`.
std::optional<std::size_t> last_at_most(const std::vector<float>& columns, float limit) {
  // Needs ascending positions; a limit left of the first gives none.
  const auto it = std::upper_bound(columns.begin(), columns.end(), limit);
  if (it == columns.begin()) return std::nullopt;
  return static_cast<std::size_t>(it - columns.begin()) - 1;
}

// Each leading number becomes a piece in successive columns and the remaining words form one last
// piece. With columns 100, 150, 200, "12 7 Total sum" at x 100 gives "12" at 100, "7" at 150 and
// "Total sum" at 150, beside the last number.
void split_item(const TextItem& item, std::size_t index, const std::vector<float>& columns, std::vector<Piece>& out) {
  const auto words = base::text::split_white_space(item.text);
  if (words.size() < 2 || !all_digits(words[0])) {
    out.push_back({item, index});
    return;
  }
  std::size_t numeric = 0;
  while (numeric < words.size() && all_digits(words[numeric])) ++numeric;
  // Words are taken as equally wide, since only the width of the whole run is known.
  const float w = item.width / static_cast<float>(words.size());
  const std::size_t e = last_at_most(columns, item.x + kColumnSlack).value_or(0);
  float last_x = item.x;
  for (std::size_t j = 0; j < numeric; ++j) {
    Piece p{item, index};
    p.item.text = std::string(words[j]);
    p.item.width = w;
    if (e + j < columns.size()) {
      p.item.x = columns[e + j];
    } else {
      // Past the last column, the middle of the word's even share stands for its position and
      // snaps to the column at or left of it.
      const float t = static_cast<float>(j) * w + item.x + w * 0.5f;
      const auto at = last_at_most(columns, t + kColumnSlack);
      p.item.x = at ? columns[*at] : t;
    }
    last_x = p.item.x;
    out.push_back(std::move(p));
  }
  if (numeric < words.size()) {
    Piece p{item, index};
    p.item.text.clear();
    for (std::size_t j = numeric; j < words.size(); ++j) {
      if (j > numeric) p.item.text += ' ';
      p.item.text += words[j];
    }
    p.item.width = w;
    p.item.x = last_x;
    out.push_back(std::move(p));
  }
}

// Row building and placement share this key, so a piece is always measured against rows in the
// same terms.
float hint_row_key(const TextItem& it) { return extractor::rotated_baseline(it) - it.rise; }

// Row keys descending, each more than 5 below the last kept. NaN keys place
// nothing and are left out, or the first would hide every row after it.
std::vector<float> row_positions(const std::vector<Piece>& pieces) {
  std::vector<float> keys;
  keys.reserve(pieces.size());
  for (const auto& p : pieces)
    if (const float k = hint_row_key(p.item); !std::isnan(k)) keys.push_back(k);
  common::sort_f32_desc(keys);
  std::vector<float> rows;
  // A row sits at its highest key: 100, 96, 94 gives rows 100 and 94, with 96 in the first.
  // Placement uses the same inclusive distance, so a finite key that was merged here still finds
  // its row.
  for (float k : keys)
    if (rows.empty() || std::fabs(k - rows.back()) > kRowDistance) rows.push_back(k);
  return rows;
}

struct CellAt {
  std::size_t row = 0, column = 0;
};

// The cell of each piece, or none. A piece left out while a sibling of the
// same item is placed would lose its text (the item leaves the running text
// with its first placed piece), so it joins its nearest placed sibling (the
// earlier one on a tie).
std::vector<std::optional<CellAt>> place_pieces(const std::vector<Piece>& pieces, const std::vector<float>& columns,
                                                const std::vector<float>& rows) {
  const float first = columns.front(), last = columns.back();
  // One and a half mean column spacings: five columns from 0 to 200 are 50 apart, so pieces
  // starting beyond 275 are dropped. A lone column has no spacing to divide by.
  const float reach = columns.size() < 2
                          ? kLoneColumnReach
                          : (last - first) / static_cast<float>(columns.size() - 1) * kReachRatio;
  std::vector<std::optional<CellAt>> at(pieces.size());
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const auto& it = pieces[k].item;
    // The column search has no right bound and would put far-off text into the last column.
    if (it.x > last + reach) continue;
    const auto row = first_row_within(rows, hint_row_key(it), kRowDistance, true);
    const auto column = last_at_most(columns, it.x + kColumnStartSlack);
    if (row && column) at[k] = CellAt{*row, *column};
  }
  // Siblings are consecutive pieces of one source item.
  for (std::size_t a = 0; a < pieces.size();) {
    std::size_t b = a;
    while (b < pieces.size() && pieces[b].source == pieces[a].source) ++b;
    // The nearest placed sibling before and after each piece, in two sweeps.
    std::vector<std::optional<std::size_t>> before(b - a), after(b - a);
    std::optional<std::size_t> seen;
    for (std::size_t k = a; k < b; ++k) {
      if (at[k]) seen = k;
      before[k - a] = seen;
    }
    seen.reset();
    for (std::size_t k = b; k-- > a;) {
      if (at[k]) seen = k;
      after[k - a] = seen;
    }
    // The sweeps recorded only pieces placed by position, so a piece filled in here is never the
    // model for another. With pieces 0 and 3 of four placed, 1 joins 0 and 2 joins 3. If no
    // sibling is placed, all stay out.
    for (std::size_t k = a; k < b; ++k) {
      if (at[k]) continue;
      const auto& p = before[k - a];
      const auto& n = after[k - a];
      if (p && (!n || k - *p <= *n - k)) {
        at[k] = at[*p];
      } else if (n) {
        at[k] = at[*n];
      }
    }
    a = b;
  }
  return at;
}

// Drops the mark, everything after it and the white space before it; a cell without the mark keeps
// its trailing space.
void cut_at_mark(std::string& cell) {
  const auto pos = cell.find(kCutMark);
  if (pos == std::string::npos) return;
  cell.resize(pos);
  while (!cell.empty()) {
    // Trailing white space, one scalar value at a time from the end.
    std::size_t start = cell.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(cell[start]) & 0xC0) == 0x80) --start;
    // `start` was backed over UTF-8 continuation bytes, so a multi-byte space such as U+3000 is
    // decoded and removed whole.
    const auto [cp, len] = base::text::decode_at(cell, start);
    if (!base::text::is_white_space(cp)) break;
    cell.resize(start);
  }
}

}  // namespace

std::optional<common::DetectedTable> detect_hint_table(const std::vector<TextItem>& items,
                                               const std::vector<detect_rects::RectBox>& rects) {
  if (items.empty() || rects.empty()) return std::nullopt;
  const std::vector<float> starts = column_starts(rects);
  if (starts.size() < kMinHintColumns || starts.size() > kMaxHintColumns) return std::nullopt;
  const std::vector<float> columns = fill_gaps(starts);

  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < items.size(); ++i) split_item(items[i], i, columns, pieces);
  std::vector<float> rows = row_positions(pieces);
  // Checked before the grid is allocated, since its size is rows times columns.
  if (rows.empty() || rows.size() > kMaxHintRows) return std::nullopt;

  const auto at = place_pieces(pieces, columns, rows);
  CellGrid grid(rows.size(), std::vector<std::string>(columns.size()));
  std::vector<std::vector<const TextItem*>> last(rows.size(),
                                                 std::vector<const TextItem*>(columns.size(), nullptr));
  std::vector<std::size_t> indices;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (!at[k]) continue;
    const auto [r, c] = *at[k];
    cell_text::push_item_text(grid[r][c], last[r][c], pieces[k].item, pieces[k].item.text);
    indices.push_back(pieces[k].source);
  }
  // Cut only once the cells are complete, so text from later pieces goes too, and before the count
  // below, so an emptied cell is not counted as filled. The indices of cut text stay in the table.
  for (auto& row : grid)
    for (auto& cell : row) cut_at_mark(cell);
  if (max_nonempty_cells_per_row(grid, 0) < kMinHintRowCells) return std::nullopt;
  // A split item was listed once per placed piece; sorting brings the copies together for
  // `unique`.
  sort_index_slice(indices);
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return new_detected_table(columns, std::move(rows), std::move(grid), std::move(indices));
}

std::optional<common::DetectedTable> detect_hint_region_table(const std::vector<TextItem>& page_items,
                                                      const detect_rects::TableHintRegion& region) {
  if (region.rects.empty()) return std::nullopt;
  std::vector<TextItem> inside;
  std::vector<std::size_t> origin;
  for (std::size_t i = 0; i < page_items.size(); ++i) {
    const auto& it = page_items[i];
    // Bounds are inclusive, and a NaN coordinate fails the comparisons and leaves the item out.
    if (it.x >= region.left - kHintRegionMargin && it.x <= region.right + kHintRegionMargin &&
        it.y >= region.bottom - kHintRegionMargin && it.y <= region.top + kHintRegionMargin) {
      inside.push_back(it);
      origin.push_back(i);
    }
  }
  auto table = detect_hint_table(inside, region.rects);
  // If page items 2 and 7 are inside, table index 1 becomes 7. `origin` ascends, so the indices
  // stay sorted.
  if (table)
    for (auto& i : table->item_indices) i = origin[i];
  return table;
}

}  // namespace folioscan::tables
