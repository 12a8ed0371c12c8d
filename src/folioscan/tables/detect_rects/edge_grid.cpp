// The grid of a cluster's rectangle edges, and the cell assignment every
// grid-shaped hypothesis ends with.
#include <algorithm>
#include <cmath>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"
#include "folioscan/tables/rtl_cells.h"
#include "folioscan/tables/shared_routines.h"

namespace folioscan::tables::detect_rects {
namespace {

// Builds a table from the edges of a cluster's boxes and the text items between them.
// grid_table_with_background_retry runs grid_table_from_rect_edges once on the plain boxes and,
// after one kind of failure, again with page-wide boxes kept out of the column edges. Each run
// merges edges into a grid, tests its size and how much of it boxes cover, splits rows of
// label-and-figure lines, fills the cells and tests their text. Column edges ascend and row edges
// descend, so row r lies between edge r above and edge r + 1 below. place_items_in_grid does the
// placing for both assign functions, and the indices of placed items travel with the cells.
constexpr float kCellSlack = 2.0f;
constexpr float kEdgeTolerance = 6.0f;
// As wide as kEdgeTolerance: merging keeps the lowest edge of a group, so a box's own edge may lie
// up to 6 above the kept one and must still count as reaching it.
constexpr float kSpanSlack = 6.0f;
// The debug messages spell out this limit, the fill ratio and the retry cell length as literals,
// so a change here needs the same change there.
constexpr std::size_t kMaxColumns = 25;
constexpr std::size_t kMaxJoinColumns = 10;
constexpr float kMinFillRatio = 0.30f;
constexpr float kMinContent = 0.25f, kMinContentRetry = 0.40f;
constexpr std::size_t kMaxRetryCellBytes = 200;
// Counted in merged y edges: 12 edges make 11 rows.
constexpr std::size_t kMinRetryEdges = 12;

// The x centre by which each item is placed: that of the word it is a piece
// of, its pieces following each other in the list. A header centred over
// several columns and drawn in pieces stays in one cell.
std::vector<float> word_centres(const std::vector<TextItem>& items) {
  std::vector<float> out(items.size());
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    while (j < items.size() && is_piece_of_word(items[j - 1], items[j])) ++j;
    // Pieces at x 100 (width 20) and x 120 (width 30) both get the centre 125, halfway between the
    // start of the first and the end of the last.
    const float centre = 0.5f * (items[i].x + items[j - 1].x + items[j - 1].width);
    for (std::size_t k = i; k < j; ++k) out[k] = j - i > 1 ? centre : items[k].x + items[k].width * 0.5f;
    i = j;
  }
  return out;
}

// Drops a space after an opening bracket or before a closing one. The character before is read
// from the output, so a run of spaces after "(" goes whole, while before ")" only the last of a
// run does: "(  a )" becomes "(a)", but "a  )" becomes "a )".
std::string clean_brackets(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ') {
      const char prev = out.empty() ? '\0' : out.back();
      const char next = i + 1 < s.size() ? s[i + 1] : '\0';
      if (prev == '(' || prev == '[' || prev == '{' || next == ')' || next == ']' || next == '}') continue;
    }
    out += s[i];
  }
  return out;
}

// Sorts the entries in place into reading order, then joins their texts. Mostly right-to-left
// cells are put in visual order, others line by line.
std::string cell_string(std::vector<ItemEntry>& entries) {
  if (items_text_mostly_rtl(entries))
    tables::sort_indexed_items_visual_order(entries);
  else
    tables::sort_cell_entries_by_line(entries);
  // One item with a rise other than zero, NaN included, sends the whole cell through
  // join_items_text instead of the plain joining below.
  const bool scripts = std::any_of(entries.begin(), entries.end(),
                                   [](const ItemEntry& e) { return e.second->rise != 0 || std::isnan(e.second->rise); });
  std::string joined;
  if (scripts) {
    std::vector<const common::TextItem*> refs;
    for (const auto& e : entries) refs.push_back(e.second);
    joined = cell_text::join_items_text(refs);
  } else {
    const TextItem* previous = nullptr;
    for (const auto& e : entries) {
      const auto t = trimmed(e.second->text);
      if (t.empty()) continue;
      // Pieces of one word join without a space, so "Tot" and "al" give "Total"; other neighbours
      // get one space. Blank items are skipped without becoming `previous`, so the test compares
      // the last text added.
      if (!joined.empty() && !(previous && is_piece_of_word(*previous, *e.second))) joined += ' ';
      joined += t;
      previous = e.second;
    }
  }
  return clean_brackets(joined);
}

// A box over several rows holds one cell, unless the rows are the lines of
// one split row (`origin`: each row's row before the split): then the box is
// the shading of a body whose lines are rows.
void join_row_spanning_cells(CellGrid& cells, const std::vector<float>& xe, const std::vector<float>& ye,
                             const std::vector<RectBox>& boxes, const std::vector<bool>& flags,
                             const std::vector<std::size_t>& origin) {
  const std::size_t rows = ye.size() - 1;
  for (std::size_t c = 0; c + 1 < xe.size(); ++c)
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      const RectBox& box = boxes[b];
      // Flagged boxes join nothing, and a box must span the full column, within the slack, to act
      // on it.
      if (flags[b] || !(box.x <= xe[c] + kSpanSlack && box.x + box.width >= xe[c + 1] - kSpanSlack)) continue;
      auto overlap = [&](std::size_t r) {
        return std::max(0.0f, std::min(box.y + box.height, ye[r]) - std::max(box.y, ye[r + 1]));
      };
      std::optional<std::size_t> top, bottom;
      // A box reaches a row only if it overlaps it by more than the slack; without that, an edge
      // moved by merging would draw in a neighbouring row.
      for (std::size_t r = 0; r < rows && !top; ++r)
        if (overlap(r) > kSpanSlack) top = r;
      for (std::size_t r = rows; r-- > 0 && !bottom;)
        if (overlap(r) > kSpanSlack) bottom = r;
      if (!top || !bottom || *bottom <= *top) continue;
      bool split_rows = false;
      // Neighbouring rows with the same origin were cut from one frame row. `origin` therefore
      // needs one entry for each row of `cells`.
      for (std::size_t r = *top; r < *bottom; ++r) split_rows = split_rows || origin[r] == origin[r + 1];
      if (split_rows) continue;
      std::string joined;
      for (std::size_t r = *top; r <= *bottom; ++r) {
        const auto t = trimmed(cells[r][c]);
        if (t.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += t;
      }
      // The joined text goes to the top row and the rows below are emptied, not removed, so row
      // positions still match. "Net", "" and "price" become "Net price" in the first row. A second
      // box over the same rows finds just that text and writes it again.
      cells[*top][c] = joined;
      for (std::size_t r = *top + 1; r <= *bottom; ++r) cells[r][c].clear();
    }
}

}  // namespace

// Compares each value with the last one kept, not the last one seen, so a chain of close values
// cannot drift: 10, 14 and 18 with a tolerance of 6 give 10 and 18. A NaN is within no tolerance
// and stays as an edge of its own.
std::vector<float> merge_close_edges(std::vector<float> values, float tol) {
  common::stable_sort(values, [](float a, float b) { return common::total_less(a, b); });
  std::vector<float> out;
  for (float v : values)
    if (out.empty() || !(std::fabs(v - out.back()) <= tol)) out.push_back(v);
  return out;
}

// Puts each item of the page into at most one cell. Fewer than two edges in either direction give
// no cells, which the callers test for. The entries point into `items`, so that list must outlive
// the result.
PlacedItems place_items_in_grid(const std::vector<common::TextItem>& items, const std::vector<float>& column_edges,
                                const std::vector<float>& row_edges, std::uint32_t page) {
  PlacedItems out;
  if (column_edges.size() < 2 || row_edges.size() < 2) return out;
  const std::size_t cols = column_edges.size() - 1, rows = row_edges.size() - 1;
  out.cells.assign(rows, std::vector<std::vector<ItemEntry>>(cols));
  const auto centres = midpoints(row_edges);
  // Taken over the whole list, before the page test, so that its positions match the item indices.
  const auto word_x = word_centres(items);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const common::TextItem& it = items[i];
    if (it.page != page) continue;
    const float cx = word_x[i], ky = line_key(it);
    std::optional<std::size_t> col, row;
    // The first fitting column wins, so a centre just past a shared edge goes left: with an edge
    // at 100, a centre at 101.5 falls in the column that ends there.
    for (std::size_t c = 0; c < cols && !col; ++c)
      if (cx >= column_edges[c] - kCellSlack && cx <= column_edges[c + 1] + kCellSlack) col = c;
    // Row edges run top down: the first row whose lower edge (less the
    // slack) lies at or below the item is the only one that can hold it, so
    // a table of thousands of rows costs a halving search per item.
    {
      // The search relies on descending row edges. It starts at the second edge, the lower edge of
      // row 0. With edges 700, 680 and 660, an item at 679 stops at 680, since 679 is at least
      // 678, and goes to row 0.
      const auto lower = std::partition_point(row_edges.begin() + 1, row_edges.end(),
                                              [&](float e) { return !(ky >= e - kCellSlack); });
      if (lower != row_edges.end()) {
        const std::size_t r = static_cast<std::size_t>(lower - row_edges.begin()) - 1;
        // An item more than the slack above the row found has no row; with 700 as the top edge,
        // one at 705 is left out.
        if (ky <= row_edges[r] + kCellSlack) row = r;
      }
    }
    // A label turned along several rows belongs to none of them; an item
    // turned upside down is read like any other.
    if (tables::rotated_item_spans_edges(it, centres, row.has_value(), row.value_or(0))) continue;
    if (!col || !row) continue;
    out.cells[*row][*col].emplace_back(i, &it);
    out.item_indices.push_back(i);
  }
  return out;
}

// Places the items and turns each filled cell into one string; cells without items keep an empty
// string.
GridCells assign_items_to_grid(const std::vector<common::TextItem>& items, const std::vector<float>& column_edges,
                               const std::vector<float>& row_edges, std::uint32_t page) {
  PlacedItems placed = place_items_in_grid(items, column_edges, row_edges, page);
  GridCells out;
  if (placed.cells.empty()) return out;
  out.item_indices = std::move(placed.item_indices);
  const std::size_t rows = placed.cells.size(), cols = placed.cells.front().size();
  out.cells.assign(rows, std::vector<std::string>(cols));
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c)
      if (!placed.cells[r][c].empty()) out.cells[r][c] = cell_string(placed.cells[r][c]);
  return out;
}

// Like assign_items_to_grid, but one row between rules may yield several text rows. `row_tops`
// gets one value for each row of `cells`.
GridRows assign_items_to_text_rows(const std::vector<TextItem>& items, const std::vector<float>& column_edges,
                                   const std::vector<float>& row_edges, std::uint32_t page) {
  PlacedItems placed = place_items_in_grid(items, column_edges, row_edges, page);
  GridRows out;
  if (placed.cells.empty()) return out;
  out.item_indices = std::move(placed.item_indices);
  const std::size_t cols = placed.cells.front().size();
  for (std::size_t r = 0; r < placed.cells.size(); ++r) {
    // The label column is fixed at 0 here, whereas split_figure_line_rows looks for the first
    // column that holds an item.
    const auto lines = row_lines(placed.cells[r], 0);
    const bool split = splits_at_lines(lines);
    // One text row a rule row, unless many of its lines hold a label in the
    // first column and figures beside it (a body ruled only at its ends): then
    // each such line starts a row, and any other line joins the row above.
    std::vector<std::pair<float, std::vector<std::vector<ItemEntry>>>> rows;
    for (const auto& l : lines) {
      // The first line opens a row whether or not it starts one, and that row takes the rule's
      // edge as its top; later rows take their line's key. Under an edge at 700, starting lines at
      // 690, 670 and 650 give tops of 700, 670 and 650.
      if (rows.empty() || (split && l.starts_row && !rows.back().second.empty()))
        rows.emplace_back(rows.empty() ? row_edges[r] : l.key, std::vector<std::vector<ItemEntry>>(cols));
      for (const auto& [c, e] : l.entries) rows.back().second[c].push_back(e);
    }
    // A rule row without items still yields one empty text row.
    if (rows.empty()) rows.emplace_back(row_edges[r], std::vector<std::vector<ItemEntry>>(cols));
    for (auto& [top, cells] : rows) {
      out.row_tops.push_back(top);
      auto& texts = out.cells.emplace_back(cols);
      for (std::size_t c = 0; c < cols; ++c)
        if (!cells[c].empty()) texts[c] = cell_string(cells[c]);
    }
  }
  return out;
}

// Returns a table, TooFewRows or Rejected; the caller tries again after TooFewRows alone.
// `no_column_edge` needs one entry per box, and `retry` raises the demands on the text.
GridOutcome grid_table_from_rect_edges(const std::vector<TextItem>& items, const std::vector<RectBox>& boxes,
                                       std::uint32_t page, const std::vector<bool>& no_column_edge, bool retry) {
  std::vector<float> xs, ys;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const RectBox& b = boxes[i];
    if (!no_column_edge[i]) xs.push_back(b.x), xs.push_back(b.x + b.width);
    ys.push_back(b.y), ys.push_back(b.y + b.height);
  }
  auto xe = merge_close_edges(std::move(xs), kEdgeTolerance);
  auto ye = merge_close_edges(std::move(ys), kEdgeTolerance);
  const std::size_t nx = xe.size(), ny = ye.size();
  log().debug("  edges: {} x, {} y — grid {}x{}", nx, ny, ny ? ny - 1 : 0, nx ? nx - 1 : 0);
  // Three x edges and four y edges make the smallest accepted grid, two columns by three rows.
  if (nx < 3 || ny < 4) {
    log().debug("  rejected: {} x-edges, {} y-edges (need >=3, >=4)", nx, ny);
    return Rejected{};
  }
  // Row 0 must be the top row, and the search in place_items_in_grid needs descending edges.
  std::reverse(ye.begin(), ye.end());  // merge_close_edges gives ascending values
  const std::size_t cols = nx - 1, rows = ny - 1;
  if (cols > kMaxColumns) {
    log().debug("  rejected: {} columns > 25", cols);
    return Rejected{};
  }
  // Counts the cells covered by at least one box. A box over several cells fills them all, and
  // flagged boxes count too.
  std::size_t filled = 0;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c)
      filled += std::any_of(boxes.begin(), boxes.end(), [&](const RectBox& b) {
        return b.x <= xe[c] + kSpanSlack && b.x + b.width >= xe[c + 1] - kSpanSlack && b.y <= ye[r] + kSpanSlack &&
               b.y + b.height >= ye[r + 1] - kSpanSlack;
      });
  const float ratio = static_cast<float>(filled) / static_cast<float>(rows * cols);
  log().debug("  grid: {}x{} = {} cells, {} filled, ratio={:.2f}", rows, cols, rows * cols, filled, ratio);
  if (ratio < kMinFillRatio) {
    log().debug("  rejected: fill ratio {:.2f} < 0.30", ratio);
    return Rejected{};
  }
  // `ye` keeps the frame's edges for the later ratios and the header search, while `split.edges`
  // shapes the cells from here on.
  const auto split = split_figure_line_rows(items, xe, ye, page);
  if (split.edges.size() > ye.size())
    log().debug("  {} rows split into {} at lines of a label and figures", rows, split.edges.size() - 1);
  auto grid = assign_items_to_grid(items, xe, split.edges, page);
  if (cols <= kMaxJoinColumns) join_row_spanning_cells(grid.cells, xe, split.edges, boxes, no_column_edge, split.origin);
  place_spanning_box_texts(grid.cells, xe, split.edges, boxes);
  auto col_pos = midpoints(xe);
  auto row_pos = midpoints(split.edges);
  if (grid.item_indices.empty()) {
    log().debug("  rejected: no text items assigned to grid");
    return Rejected{};
  }
  const std::size_t nonempty_rows = count_nonempty_rows(grid.cells);
  // A retry needs text in half the frame's rows, rounded down: 5 of 11.
  const std::size_t need = retry ? rows / 2 : 2;
  if (nonempty_rows < need) {
    log().debug("  rejected: only {} non-empty rows (need {})", nonempty_rows, need);
    return TooFewRows{};
  }
  // The share of the frame's cells with text, counted before the split:
  // lines that split a row fill no more of the frame.
  std::size_t nonempty = 0;
  for (std::size_t r = 0; r < grid.cells.size(); ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      // Only the first row cut from a frame row is counted, and it looks through all its sister
      // rows. A column with text in three of them adds one, so the ratio cannot exceed 1.
      const bool first_of_origin = r == 0 || split.origin[r] != split.origin[r - 1];
      bool filled_cell = false;
      for (std::size_t k = r; first_of_origin && k < grid.cells.size() && split.origin[k] == split.origin[r]; ++k)
        filled_cell = filled_cell || !is_empty_text(grid.cells[k][c]);
      nonempty += filled_cell;
    }
  // In a frame of 20 cells, 6 with text give 0.30: enough for the first try, too little for a
  // retry.
  const float content = static_cast<float>(nonempty) / static_cast<float>(rows * cols);
  const float minimum = retry ? kMinContentRetry : kMinContent;
  if (content < minimum) {
    log().debug("  rejected: content ratio {:.2f} < {:.2f} ({} non-empty / {} total)", content, minimum, nonempty,
                rows * cols);
    return Rejected{};
  }
  if (retry) {
    const std::size_t longest = max_cell_text_len(grid.cells).value_or(0);
    if (longest > kMaxRetryCellBytes) {
      log().debug("  rejected: max cell length {} > 200 (likely paragraph text)", longest);
      return Rejected{};
    }
  }
  const auto first = first_nonempty_column(grid.cells), last = last_nonempty_column(grid.cells);
  // Text in a single column is no table.
  if (!first || !last || *last <= *first) {
    log().debug("  rejected: no content columns");
    return Rejected{};
  }
  // Empty columns at the sides are trimmed below, but one between filled columns rejects the grid.
  for (std::size_t c = *first; c <= *last; ++c) {
    const bool any = std::any_of(grid.cells.begin(), grid.cells.end(),
                                 [&](const auto& row) { return !is_empty_text(row[c]); });
    if (!any) {
      log().debug("  rejected: interior column {} is completely empty", c);
      return Rejected{};
    }
  }
  if (*first > 0 || *last < cols - 1) {
    log().debug("  trimmed {} empty outer columns ({}..={})", cols - (*last - *first + 1), *first, *last);
    // Positions are cut to the same columns as the cells. With text in columns 1 to 3 of 5, three
    // positions remain, and `kept_edges` takes edges 1 to 4.
    col_pos = std::vector<float>(col_pos.begin() + static_cast<std::ptrdiff_t>(*first),
                                 col_pos.begin() + static_cast<std::ptrdiff_t>(*last + 1));
    grid.cells = slice_rows_to_columns(grid.cells, *first, *last);
  }
  // A table filled from its second row on: the header line above the cells.
  const std::vector<float> kept_edges(xe.begin() + static_cast<std::ptrdiff_t>(*first),
                                      xe.begin() + static_cast<std::ptrdiff_t>(*last + 2));
  std::sort(grid.item_indices.begin(), grid.item_indices.end());
  if (auto header = header_line_above(items, page, kept_edges, ye, grid.item_indices)) {
    log().debug("  header row taken from the line above the filled cells");
    grid.cells.insert(grid.cells.begin(), std::move(header->cells));
    // The header's position goes in with its cells, so both lists stay the same length.
    row_pos.insert(row_pos.begin(), header->key);
    grid.item_indices.insert(grid.item_indices.end(), header->item_indices.begin(), header->item_indices.end());
    std::sort(grid.item_indices.begin(), grid.item_indices.end());
  }
  return new_detected_table(std::move(col_pos), std::move(row_pos), std::move(grid.cells),
                            std::move(grid.item_indices));
}

std::optional<common::DetectedTable> grid_table_with_background_retry(const std::vector<common::TextItem>& items,
                                                              const std::vector<RectBox>& boxes, std::uint32_t page) {
  auto first = grid_table_from_rect_edges(items, boxes, page, std::vector<bool>(boxes.size(), false), false);
  if (auto* t = std::get_if<common::DetectedTable>(&first)) return std::move(*t);
  // Rejected is final. The empty test also guards the reads of boxes[0] below.
  if (!std::holds_alternative<TooFewRows>(first) || boxes.empty()) return std::nullopt;
  float left = boxes[0].x, right = boxes[0].x + boxes[0].width, bottom = boxes[0].y, top = boxes[0].y + boxes[0].height;
  for (const auto& b : boxes) {
    left = std::min(left, b.x), right = std::max(right, b.x + b.width);
    bottom = std::min(bottom, b.y), top = std::max(top, b.y + b.height);
  }
  const float w = right - left, h = top - bottom;
  std::vector<bool> flags;
  std::vector<float> ys;
  bool any = false;
  for (const auto& b : boxes) {
    // A page background starts near the origin and covers nearly all of the boxes' common bounds:
    // for bounds of 600 by 800, at least 570 by 720.
    const bool f = b.x < 5.0f && b.y < 5.0f && b.width >= 0.95f * w && b.height >= 0.9f * h;
    flags.push_back(f);
    any = any || f;
    ys.push_back(b.y), ys.push_back(b.y + b.height);
  }
  // The y edges of background boxes count here as well, as they do in the second run.
  if (!any || merge_close_edges(std::move(ys), kEdgeTolerance).size() < kMinRetryEdges) return std::nullopt;
  log().debug("  retrying without page-background rects");
  // All boxes are passed again: the flagged ones lose their column edges and their power to join
  // rows, but still give row edges and cover cells.
  auto second = grid_table_from_rect_edges(items, boxes, page, flags, true);
  if (auto* t = std::get_if<common::DetectedTable>(&second)) return std::move(*t);
  return std::nullopt;
}

}  // namespace folioscan::tables::detect_rects
