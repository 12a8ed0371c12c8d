// Last resort for a cluster: rows from the boxes' horizontal edges (or the
// text lines inside them), columns from the boxes' vertical edges or the
// text, then density, shape and prose tests, since frames also hold prose.
#include <algorithm>
#include <cmath>
#include <set>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"
#include "folioscan/tables/row_routines.h"

namespace folioscan::tables::detect_rects {
namespace {

constexpr std::size_t kMinBoxes = 6;
constexpr float kCellEdgeTolerance = 6.0f, kTextEdgeTolerance = 3.0f;
constexpr float kLineShare = 0.8f;
// Three to 26 edges, that is 2 to 25 columns, make the boxes usable as a column grid.
constexpr std::size_t kMinBoxEdges = 3, kMaxBoxEdges = 26;
constexpr float kMinDensity = 0.25f;
constexpr std::size_t kLongCell = 500, kLongCellRows = 3;
constexpr std::size_t kTallRows = 21, kNarrowColumns = 3;
constexpr std::size_t kProseMean = 65;
constexpr float kDescriptionShare = 0.35f;
constexpr std::size_t kLabelChars = 24;

// The word must already be in lower case, as has_prose_word passes it.
bool is_prose_word(const std::string& w) {
  static const std::set<std::string> kWords = {
      "a",    "an",   "the",   "of",      "to",    "is",   "was",  "are",  "were", "be",   "been",
      "in",   "on",   "at",    "with",    "for",   "by",   "as",   "and",  "or",   "but",  "this",
      "that", "these", "those", "from",   "into",  "has",  "have", "had",  "not",  "don't", "doesn't",
      "it's", "its",  "it",    "i",       "me",    "my",   "we",   "our",  "us",   "you",  "your",
      "they", "them", "their", "he",      "she",   "his",  "her"};
  return kWords.count(w) > 0;
}

bool has_prose_word(std::string_view s) {
  std::string cur;
  // The loop runs one step past the end and reads a space there, so a word that ends the text is
  // tested like the others.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    const char c = i < s.size() ? s[i] : ' ';
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
      cur += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!cur.empty()) {
      if (is_prose_word(cur)) return true;
      cur.clear();
    }
  }
  return false;
}

struct Collapsed {
  CellGrid cells;
  std::vector<float> edges;
  // Counts merged description lines only; merged labels are left out. The prose test in
  // cell_rect_table is relaxed when this is above zero.
  std::size_t count = 0;
};

// Joins rows that only carry on a wrapped cell to the row above them. The widest column is taken
// as the description; when the shape does not fit, the input comes back unchanged with a count of
// 0.
Collapsed collapse_wrapped_description_rows(const CellGrid& cells, const std::vector<float>& edges,
                                            const std::vector<float>& bounds) {
  Collapsed same{cells, edges, 0};
  const std::size_t rows = cells.size(), cols = bounds.size() < 2 ? 0 : bounds.size() - 1;
  if (rows < 3 || cols < 3 || edges.size() != rows + 1 || !(bounds.back() - bounds.front() > 0)) return same;
  const float total = bounds.back() - bounds.front();
  std::size_t desc = 0;
  // An equally wide later column replaces the earlier one, so ties go to the right.
  for (std::size_t c = 1; c < cols; ++c)
    if (!common::total_less(bounds[c + 1] - bounds[c], bounds[desc + 1] - bounds[desc])) desc = c;
  // The description must have a column to its left and take 35% of the width: bounds 0, 100, 400,
  // 500 choose column 1, whose 300 exceeds the 175 needed.
  if (desc == 0 || bounds[desc + 1] - bounds[desc] < kDescriptionShare * total) return same;
  // At least two rows need text left of the description; without such keys, nothing tells a new
  // entry from a wrapped line.
  std::size_t key_rows = 0;
  for (const auto& row : cells)
    key_rows += std::any_of(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(desc),
                            [](const auto& c) { return !is_empty_text(c); });
  if (key_rows < 2) return same;
  Collapsed out;
  out.edges.push_back(edges.front());
  std::size_t merged = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const auto& row = cells[r];
    std::size_t nonempty = 0;
    for (const auto& c : row) nonempty += !is_empty_text(c);
    const bool desc_only = !is_empty_text(row[desc]) && nonempty == 1;
    // A lone short text in the first column is a wrapped label only if the row kept last has two
    // filled cells or more; otherwise it may be a heading and stays a row of its own.
    const bool label_only = !is_empty_text(row[0]) && nonempty == 1 &&
                            extractor::chars::char_count(trimmed(row[0])) <= kLabelChars && !out.cells.empty() &&
                            count_nonempty_grid_cells({out.cells.back()}) >= 2;
    if (r > 0 && !out.cells.empty() && (desc_only || label_only)) {
      // Text joins the last kept row, not the previous input row, so several wrapped lines in
      // succession gather in one place.
      auto& last = out.cells.back();
      for (std::size_t c = 0; c < row.size(); ++c) {
        const auto t = trimmed(row[c]);
        if (t.empty()) continue;
        if (!last[c].empty()) last[c] += ' ';
        last[c] += t;
      }
      ++merged;
      out.count += desc_only;
      continue;
    }
    // Only a kept row brings its upper edge along. With four rows and the third merged, edges 0,
    // 1, 3 and 4 remain around three rows.
    if (!out.cells.empty()) out.edges.push_back(edges[r]);
    out.cells.push_back(row);
  }
  out.edges.push_back(edges.back());
  if (merged > 0 && out.cells.size() >= 2) return out;
  return Collapsed{std::move(out.cells), edges, 0};
}

}  // namespace

// Settles row edges first, then column edges, then fills the grid and tests it. The order matters:
// the columns use items found between the row edges, and the tests judge the rows after splitting
// and collapsing. Each failed test returns nothing.
std::optional<common::DetectedTable> cell_rect_table(const std::vector<common::TextItem>& items, const std::vector<RectBox>& boxes,
                                             std::uint32_t page) {
  if (boxes.size() < kMinBoxes) return std::nullopt;
  std::vector<float> ys;
  for (const auto& b : boxes) ys.push_back(b.y), ys.push_back(b.y + b.height);
  auto merged = merge_close_edges(ys, kCellEdgeTolerance);
  std::vector<float> edges;
  bool rows_from_text = false;
  // Four edges make three rows, the least the boxes must give; below that the rows come from text
  // lines. The edges are reversed to run from the largest y down, so that row 0 is the top one.
  if (merged.size() >= 4) {
    edges.assign(merged.rbegin(), merged.rend());
  } else {
    const float lo = merged.empty() ? 0 : merged.front(), hi = merged.empty() ? 0 : merged.back();
    float left = boxes[0].x, right = boxes[0].x + boxes[0].width;
    for (const auto& b : boxes) left = std::min(left, b.x), right = std::max(right, b.x + b.width);
    std::vector<const common::TextItem*> area;
    for (const auto& it : items)
      if (it.page == page && it.y >= lo - 5 && it.y <= hi + 5 && it.x >= left - 5 && it.x <= right + 5)
        area.push_back(&it);
    if (area.size() < 4) return std::nullopt;
    std::vector<float> hs, iy = item_y_values(area);
    for (const auto* it : area) hs.push_back(it->height);
    const float mh = median_of(hs);
    common::stable_sort(iy, [](float a, float b) { return common::total_less(b, a); });
    std::vector<float> text_edges;
    // Items sorted from the top down form a line while they stay near its running mean. With a
    // median height of 10, y 700 and 698 share a line of mean 699; 690 is 9 away, more than 8, and
    // starts the next.
    float sum = iy[0];
    std::size_t count = 1;
    // Gives the current line a band one median item height tall, centred on its mean y.
    auto close = [&] {
      const float mean = sum / static_cast<float>(count);
      text_edges.push_back(mean + mh * 0.5f), text_edges.push_back(mean - mh * 0.5f);
    };
    for (std::size_t i = 1; i < iy.size(); ++i) {
      if (std::fabs(iy[i] - sum / static_cast<float>(count)) <= kLineShare * mh) {
        sum += iy[i], ++count;
      } else {
        close();
        sum = iy[i], count = 1;
      }
    }
    // The loop closes a line only when the next begins, so the last one is still open here.
    close();
    auto m = merge_close_edges(std::move(text_edges), kTextEdgeTolerance);
    if (m.size() < 4) return std::nullopt;
    edges.assign(m.rbegin(), m.rend());
    rows_from_text = true;
  }
  std::vector<float> heights;
  for (const auto& b : boxes) heights.push_back(b.height);
  const float mh = median_of(heights);
  std::vector<RectBox> framing;
  // Boxes ten times the median height or more are kept out of the table's sides and column edges,
  // though their tops and bottoms have already served for the rows.
  for (const auto& b : boxes)
    if (b.height < mh * 10.0f) framing.push_back(b);
  if (framing.empty()) return std::nullopt;
  float left = framing[0].x, right = framing[0].x + framing[0].width;
  for (const auto& b : framing) left = std::min(left, b.x), right = std::max(right, b.x + b.width);
  // The row edges run downwards, so the last is the bottom and the first the top.
  const auto region = collect_items_in_stripe_region(items, page, edges.back(), edges.front(), left, right);
  if (region.empty()) return std::nullopt;
  const auto anchors = text_column_positions(region);
  std::vector<float> text_bounds;
  if (anchors.size() >= 2) text_bounds = text_column_edges(region, anchors);
  std::vector<float> xs;
  for (const auto& b : framing) xs.push_back(b.x), xs.push_back(b.x + b.width);
  auto box_bounds = merge_close_edges(std::move(xs), kCellEdgeTolerance);
  const bool box_usable = box_bounds.size() >= kMinBoxEdges && box_bounds.size() <= kMaxBoxEdges;
  const long text_cols = text_bounds.empty() ? -1 : static_cast<long>(text_bounds.size()) - 1;
  bool well_distributed = false;
  if (box_usable && box_bounds.size() >= 4) {
    // Counts items by their centre, with a slack of 2 at the column sides. The break gives an item
    // near a shared edge to the left column alone, so it is not counted twice.
    std::vector<std::size_t> per(box_bounds.size() - 1, 0);
    for (const auto& [i, it] : region) {
      const float cx = it->x + it->width * 0.5f;
      for (std::size_t c = 0; c + 1 < box_bounds.size(); ++c)
        if (cx >= box_bounds[c] - 2 && cx <= box_bounds[c + 1] + 2) {
          ++per[c];
          break;
        }
    }
    well_distributed = std::all_of(per.begin(), per.end(), [](std::size_t k) { return k >= 2; });
  }
  std::vector<float> bounds;
  bool cols_from_text = false;
  // Box columns win outright when there are three or more and each holds two items. Otherwise they
  // need at least as many edges as the text gives: 3 box edges against 5 text edges leave the
  // choice to the text.
  if (well_distributed) {
    log().debug("  cell-rect using {} rect-derived columns (text clusters: {}; rect cols well-distributed)",
                box_bounds.size() - 1, text_cols);
    bounds = box_bounds;
  } else if (box_usable && box_bounds.size() >= text_bounds.size()) {
    log().debug("  cell-rect using {} rect-derived columns over {} text clusters", box_bounds.size() - 1, text_cols);
    bounds = box_bounds;
  } else if (!text_bounds.empty()) {
    bounds = text_bounds;
    cols_from_text = true;
  } else if (box_usable) {
    bounds = box_bounds;
  } else {
    log().debug("  cell-rect rejected: only {} columns from text clustering", anchors.size());
    return std::nullopt;
  }
  const std::size_t cols = bounds.size() - 1;
  log().debug("  cell-rect table: {}x{} from {} rects, {} items", edges.size() - 1, cols, boxes.size(), region.size());
  // The split replaces the edges only if it adds rows, and must come before the grid is filled,
  // since cells are assigned by these edges.
  if (auto split = split_figure_line_rows(items, bounds, edges, page); split.edges.size() > edges.size()) {
    log().debug("  cell-rect rows split from {} to {} at lines of a label and figures", edges.size() - 1,
                split.edges.size() - 1);
    edges = std::move(split.edges);
  }
  auto grid = assign_items_to_grid(items, bounds, edges, page);
  if (grid.item_indices.empty()) return std::nullopt;
  auto collapsed = collapse_wrapped_description_rows(grid.cells, edges, bounds);
  if (collapsed.count) log().debug("  cell-rect collapsed {} wrapped description rows", collapsed.count);
  CellGrid& cells = collapsed.cells;
  const std::vector<float>& row_edges = collapsed.edges;
  const std::size_t rows = cells.size();
  const std::size_t nonempty_rows = count_nonempty_rows(cells);
  if (nonempty_rows < 2) {
    log().debug("  cell-rect rejected: only {} non-empty rows", nonempty_rows);
    return std::nullopt;
  }
  const std::size_t nonempty = count_nonempty_grid_cells(cells);
  // Measured on the collapsed rows: 8 rows of 5 columns need 10 filled cells. The log text below
  // spells out the 25% and must change along with kMinDensity.
  const float density = rows * cols != 0 ? static_cast<float>(nonempty) / static_cast<float>(rows * cols) : 0.0f;
  if (density < kMinDensity) {
    log().debug("  cell-rect rejected: density {:.0f}% < 25%", density * 100.0f);
    return std::nullopt;
  }
  const std::size_t longest = max_cell_text_len(cells).value_or(0);
  // Up to three filled rows with a cell of over 500 characters are taken for a page layout; taller
  // grids may hold such a cell.
  if (nonempty_rows <= kLongCellRows && longest > kLongCell) {
    log().debug("  cell-rect rejected: max cell length {} > 500 ({} rows, layout background)", longest, nonempty_rows);
    return std::nullopt;
  }
  if (rows >= kTallRows && cols <= kNarrowColumns) {
    log().debug("  cell-rect rejected: disproportionate grid {}x{}", rows, cols);
    return std::nullopt;
  }
  std::size_t k = 0, p = 0, total = 0;
  for (const auto& row : cells)
    for (const auto& c : row) {
      const auto t = trimmed(c);
      if (t.empty()) continue;
      ++k;
      total += extractor::chars::char_count(t);
      p += has_prose_word(t);
    }
  // Holds when at least one filled cell in five has a prose word: of 20 cells, 4 are enough (19 <
  // 20) and 3 are not (19 against 15). Testing k first keeps the unsigned k - 1 from wrapping.
  if (k > 0 && k - 1 < 5 * p) {
    const std::size_t mean = total / k;
    if (mean > kProseMean) {
      // Collapsed description rows explain a high mean, so they lift this one test; the two below
      // still apply.
      if (collapsed.count == 0) {
        log().debug("  cell-rect rejected: prose-in-frame, mean non-empty cell {} chars > {} (prose words {}/{})", mean,
                    kProseMean, p, k);
        return std::nullopt;
      }
      log().debug("  cell-rect prose check relaxed: wrapped description rows, mean {} chars (prose words {}/{})", mean,
                  p, k);
    }
    // Two columns found from text alone are turned down here whatever the mean length, since prose
    // cells in them have no box edges to back them.
    if (cols_from_text && cols == 2) {
      log().debug("  cell-rect rejected: prose-in-frame with text-derived 2-col scaffold (mean {} chars, prose words {}/{})",
                  mean, p, k);
      return std::nullopt;
    }
    // Three quarters of the columns must have text in two rows or more: 3 of 4 will do, 3 of 5
    // will not (12 against 15).
    const std::size_t f = count_filled_columns(cells, cols);
    if (4 * f < 3 * cols) {
      log().debug("  cell-rect rejected: {}/{} cells contain prose function words — likely prose ({}/{} cols filled, mean {} chars)",
                  p, k, f, cols, mean);
      return std::nullopt;
    }
    log().debug("  cell-rect prose check relaxed: {}/{} cols filled, mean {} chars — table-with-description-col", f, cols,
                mean);
  }
  log().debug("  cell-rect table accepted: {}x{}, {:.0f}% density", rows, cols, density * 100.0f);
  (void)rows_from_text;
  // The result takes column and row centres, not edges, so each list is as long as its number of
  // columns or rows. `cells` is moved out of `collapsed` here and must not be read afterwards;
  // `row_edges` is a separate member and stays intact.
  return new_detected_table(midpoints(bounds), midpoints(row_edges), std::move(cells), std::move(grid.item_indices));
}

}  // namespace folioscan::tables::detect_rects
