// One candidate region to one borderless table: a contents list if it reads
// as one, else a column and row grid from item positions, with caption rows
// above the body dropped, checked by a fixed sequence of validations.
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/tables/cell_grids.h"
#include "folioscan/tables/detect_heuristic/cell_collections.h"
#include "folioscan/tables/detect_heuristic/content_tests.h"
#include "folioscan/tables/detect_heuristic/contents_classification.h"
#include "folioscan/tables/detect_heuristic/contents_list.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/detect_heuristic/leader_pieces.h"
#include "folioscan/tables/entry_orderings.h"
#include "folioscan/tables/grid/grid.h"
#include "folioscan/tables/rtl_cells.h"
#include "folioscan/tables/shared_routines.h"
#include "folioscan/tables/table_routines.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_heuristic {
namespace {

constexpr std::size_t kMinColumns = 2;
constexpr std::size_t kMaxColumns = 25;
constexpr std::size_t kMinRows = 2;
// Body-size rows of which fewer hold two cells are a line of text and its
// wrapped rest (a justified line parted at its stretched spaces), whatever
// share of the rows that is.
constexpr std::size_t kMinBodyMultiCellRows = 2;
// Tables of more rows are no borderless tables (a list, a log, a listing).
constexpr std::size_t kMaxRows = 200;
// Placing items is items x rows; a region of more rows than this cannot come
// down to kMaxRows by dropping caption rows, so it is given up before.
constexpr std::size_t kMaxPlacedRows = 1000;
// An item within this of a column position is aligned; the share of aligned
// items the region needs.
constexpr float kBodyAlignTolerance = 30.0f;
constexpr float kSmallAlignTolerance = 40.0f;
constexpr float kBodyAlignShare = 0.7f;
constexpr float kSmallAlignShare = 0.5f;
// The contents test is asked of grids of at most this many columns.
constexpr std::size_t kMaxContentsColumns = 5;
constexpr std::size_t kTinyFragmentRows = 2;
constexpr float kMinAverageCells = 1.5f;
// A script touches the item it hangs off within this share of its size (at
// least 4), as the preparation's attachment test has it.
constexpr float kScriptTouchShare = 0.6f;
constexpr float kMinScriptTouchSize = 4.0f;

// A grid whose rows mostly lead by dots to numbers that never go back is a
// contents list read in pieces (too few lines for the contents reading),
// not a table of dot fragments.
constexpr std::size_t kMaxLedContentsColumns = 3;

bool is_led_contents(const CellGrid& texts, const std::vector<std::size_t>& placed, const std::vector<CellPlace>& places,
                     const std::unordered_set<std::size_t>& leader_indices) {
  if (texts.size() < kMinRows || texts.front().size() > kMaxLedContentsColumns) return false;
  std::vector<bool> led(texts.size(), false);
  for (std::size_t i = 0; i < placed.size(); ++i)
    if (leader_indices.count(placed[i]) && places[i].row < led.size()) led[places[i].row] = true;
  std::size_t led_rows = 0;
  std::optional<std::uint32_t> last;
  for (std::size_t r = 0; r < texts.size(); ++r) {
    led_rows += led[r] ? 1 : 0;
    const auto page = parse_page_number(texts[r].back());
    if (!page) return false;
    if (last && *page < *last) return false;
    last = page;
  }
  return 2 * led_rows >= texts.size();
}

std::vector<const common::TextItem*> refs(const std::vector<IndexedItem>& cell) {
  std::vector<const common::TextItem*> out;
  out.reserve(cell.size());
  for (const auto& p : cell) out.push_back(p.second);
  return out;
}

CellGrid placement_texts(const ItemGrid& grid) {
  CellItemGrid items;
  items.reserve(grid.size());
  for (const auto& row : grid) {
    auto& cells = items.emplace_back();
    for (const auto& cell : row) cells.push_back(refs(cell));
  }
  return cell_texts_by_row(items);
}

// Cells read left to right, or in visual order when their letters are mostly
// right to left.
CellGrid ordered_texts(ItemGrid& grid) {
  for (auto& row : grid)
    for (auto& cell : row) {
      if (items_text_mostly_rtl(cell)) {
        tables::sort_indexed_items_visual_order(cell);
      } else {
        sort_region_entries_by_x(cell);
      }
    }
  return placement_texts(grid);
}

bool any_nonempty(const CellGrid& g) {
  for (const auto& r : g)
    for (const auto& c : r)
      if (!c.empty()) return true;
  return false;
}

// The validations; false (with the reason logged) rejects.
bool validate(const CellGrid& texts, bool body_font_pass) {
  auto& log = tables::log::detect_heuristic();
  const std::size_t rows = texts.size();
  const std::size_t cols = rows == 0 ? 0 : texts.front().size();
  const auto filled = nonempty_cell_refs(texts);
  if (!body_font_pass && rows <= kTinyFragmentRows && any_nonempty(texts) && all_short_digit_cells(filled)) {
    log.debug("  validation 0 fail: tiny all-numeric fragment ({} cells)", filled.size());
    return false;
  }
  const bool contents = cols <= kMaxContentsColumns && is_contents_table(texts);
  std::size_t first = 0;
  for (const auto& r : texts) first += !r.empty() && !r.front().empty() ? 1 : 0;
  const std::size_t multi = count_rows_with_two_cells(texts);
  if (first < rows / 4 && !contents) {
    log.debug("  validation 1 fail: {}/{} rows have first col", first, rows);
    return false;
  }
  const std::size_t need = body_font_pass ? std::max(kMinBodyMultiCellRows, rows / 2) : std::max<std::size_t>(1, rows / 3);
  if (multi < need) {
    log.debug("  validation 2 fail: {}/{} rows multi-col (need {})", multi, rows, need);
    return false;
  }
  if (rows > kMaxRows) return false;
  const float avg = static_cast<float>(count_nonempty_cells(texts, 0)) / static_cast<float>(rows);
  if (avg < kMinAverageCells) {
    log.debug("  validation 4 fail: avg_cells={:.1f} < {:.1f}", avg, kMinAverageCells);
    return false;
  }
  if (is_key_value_layout(texts)) {
    log.debug("  validation 5 fail: key-value layout");
    return false;
  }
  if (!has_consistent_columns(texts)) {
    log.debug("  validation 6 fail: inconsistent columns");
    return false;
  }
  if (!has_table_like_content(texts, body_font_pass)) {
    log.debug("  validation 7 fail: no table-like content");
    return false;
  }
  if (!contents && is_paragraph_content(texts)) {
    log.debug("  validation 9 fail: paragraph content");
    return false;
  }
  if (is_inline_leader_index(texts)) {
    log.debug("  validation 9 fail: inline-leader index");
    return false;
  }
  return true;
}

// The column of the item on the script's row whose right end lies nearest the
// script's start, when within the reach of an attached script; `ends` is
// sorted by end.
std::optional<std::size_t> touched_column(const std::vector<std::pair<float, std::size_t>>& ends, const common::TextItem& s) {
  const float reach = kScriptTouchShare * std::max(s.font_size, kMinScriptTouchSize);
  auto it = std::partition_point(ends.begin(), ends.end(), [&](const auto& e) { return e.first < s.x; });
  std::optional<std::size_t> best;
  float best_d = 0;
  for (auto c : {it, it == ends.begin() ? ends.end() : it - 1}) {
    if (c == ends.end()) continue;
    const float d = std::fabs(s.x - c->first);
    if (d <= reach && (!best || d < best_d)) {
      best = c->second;
      best_d = d;
    }
  }
  return best;
}

// Paragraph lines under the table leave it with exactly their items, and so
// do the columns only they filled.
void drop_trailing_prose(ItemGrid& grid, std::vector<float>& rows, std::vector<float>& columns,
                         std::vector<std::size_t>& placed, std::vector<CellPlace>& places) {
  const std::size_t n = trailing_prose_rows(grid, columns);
  if (n == 0) return;
  const std::size_t keep_rows = grid.size() - n;
  std::vector<std::size_t> before(columns.size(), 0), after(columns.size(), 0);
  for (const auto& p : places) {
    ++before[p.col];
    if (p.row < keep_rows) ++after[p.col];
  }
  std::vector<std::size_t> new_col(columns.size(), 0);
  std::vector<float> kept_columns;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    new_col[c] = kept_columns.size();
    if (after[c] > 0 || before[c] == 0) kept_columns.push_back(columns[c]);
  }
  tables::log::detect_heuristic().debug("  detect_table_in_region: {} prose rows under the table, {} of {} columns kept", n,
                                       kept_columns.size(), columns.size());
  grid.resize(keep_rows);
  rows.resize(keep_rows);
  for (auto& row : grid) {
    std::vector<std::vector<IndexedItem>> cells;
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (after[c] > 0 || before[c] == 0) cells.push_back(std::move(row[c]));
    row = std::move(cells);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (places[i].row >= keep_rows) continue;
    placed[kept] = placed[i];
    places[kept] = {places[i].row, new_col[places[i].col]};
    ++kept;
  }
  placed.resize(kept);
  places.resize(kept);
  columns = std::move(kept_columns);
}

}  // namespace

std::optional<PlacedTable> detect_placed_table_in_region(const std::vector<IndexedItem>& whole_region,
                                                         bool body_font_pass, const ClaimedTest& is_claimed) {
  auto& log = tables::log::detect_heuristic();
  if (std::none_of(whole_region.begin(), whole_region.end(), [&](const IndexedItem& p) { return !is_claimed(p.first); }))
    return std::nullopt;

  if (auto contents = read_contents_list(whole_region)) return PlacedTable{std::move(*contents), {}};

  // Dot leaders join titles to page numbers; as items of their own they
  // would make columns of dots.
  const std::vector<bool> leader = leader_items(whole_region);
  std::vector<IndexedItem> region, unclaimed;
  std::unordered_set<std::size_t> leader_indices;
  for (std::size_t k = 0; k < whole_region.size(); ++k) {
    const auto& p = whole_region[k];
    if (leader[k]) {
      leader_indices.insert(p.first);
      continue;
    }
    region.push_back(p);
    if (!is_claimed(p.first)) unclaimed.push_back(p);
  }
  if (unclaimed.empty()) return std::nullopt;

  auto columns = grid::find_column_boundaries(unclaimed, body_font_pass);
  if (columns.size() < kMinColumns || columns.size() > kMaxColumns) {
    log.debug("  detect_table_in_region: rejected {} cols (need {}..25)", columns.size(), kMinColumns);
    return std::nullopt;
  }
  auto rows = grid::row_positions(unclaimed);
  if (rows.size() < kMinRows) {
    log.debug("  detect_table_in_region: rejected {} rows (need {}+)", rows.size(), kMinRows);
    return std::nullopt;
  }
  if (rows.size() > kMaxPlacedRows) return std::nullopt;
  log.debug("  detect_table_in_region: {} cols, {} rows, {} items", columns.size(), rows.size(), region.size());

  const float tolerance = body_font_pass ? kBodyAlignTolerance : kSmallAlignTolerance;
  const float required = body_font_pass ? kBodyAlignShare : kSmallAlignShare;
  std::size_t aligned = 0;
  for (const auto& p : region) {
    for (float c : columns)
      if (std::fabs(p.second->x - c) < tolerance) {
        ++aligned;
        break;
      }
  }
  const float score = static_cast<float>(aligned) / static_cast<float>(region.size());
  if (score < required) {
    log.debug("  detect_table_in_region: rejected alignment {:.2f} < {:.2f} ({} cols, {} rows)", score, required,
              columns.size(), rows.size());
    return std::nullopt;
  }

  ItemGrid grid(rows.size(), std::vector<std::vector<IndexedItem>>(columns.size()));
  std::vector<std::size_t> placed;
  std::vector<CellPlace> places;
  // A raised or lowered item goes with the item it hangs off: its own x lies
  // past the end of that item and can be nearer the next column's start.
  std::vector<std::pair<IndexedItem, std::size_t>> scripts;  // (item, row)
  std::vector<std::vector<std::pair<float, std::size_t>>> ends(rows.size());  // (right end, column) per row
  for (std::size_t k = 0; k < whole_region.size(); ++k) {
    const auto& p = whole_region[k];
    const auto [col_found, col] = grid::nearest_column(columns, p.second->x);
    const auto [row_found, row] = grid::nearest_row(rows, extractor::rotated_baseline(*p.second) - p.second->rise);
    if (rotated_item_spans_edges(*p.second, rows, row_found, row)) continue;
    if (!row_found) continue;
    // A leader belongs to its row's table but to no cell's text; it lies
    // between columns, so it is filed under the nearest one or the first.
    if (leader[k]) {
      placed.push_back(p.first);
      places.push_back({row, col_found ? col : 0});
      continue;
    }
    if (p.second->rise != 0 && p.second->rise == p.second->rise) {
      scripts.push_back({p, row});
      continue;
    }
    if (!col_found) continue;
    grid[row][col].push_back(p);
    placed.push_back(p.first);
    places.push_back({row, col});
    ends[row].emplace_back(p.second->x + p.second->width, col);
  }
  for (auto& e : ends) common::stable_sort(e, [](const auto& a, const auto& b) { return common::total_less(a.first, b.first); });
  for (const auto& [p, row] : scripts) {
    auto col = touched_column(ends[row], *p.second);
    if (!col) {
      const auto near = grid::nearest_column(columns, p.second->x);
      if (!near.found) continue;
      col = near.index;
    }
    grid[row][*col].push_back(p);
    placed.push_back(p.first);
    places.push_back({row, *col});
  }

  // Caption rows leave the table whole: their cells, their row positions and
  // exactly the items placed in them (a y window around the dropped rows
  // would also take items of the first kept row while leaving them in its
  // cells, and keep dropped items it missed).
  if (const std::size_t e = leading_caption_rows(placement_texts(grid)); e > 0) {
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(e));
    grid.erase(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(e));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      if (places[i].row < e) continue;
      placed[kept] = placed[i];
      places[kept] = {places[i].row - e, places[i].col};
      ++kept;
    }
    placed.resize(kept);
    places.resize(kept);
  }

  drop_trailing_prose(grid, rows, columns, placed, places);
  if (columns.size() < kMinColumns) {
    log.debug("  detect_table_in_region: rejected {} cols (need {}..25)", columns.size(), kMinColumns);
    return std::nullopt;
  }

  auto texts = ordered_texts(grid);
  if (!validate(texts, body_font_pass)) return std::nullopt;
  if (is_justified_paragraph(grid, texts)) {
    log.debug("  detect_table_in_region: rejected {}x{}: lines of a justified paragraph", texts.size(), columns.size());
    return std::nullopt;
  }
  log.debug("table detected: {} rows x {} cols, {} items", texts.size(), columns.size(), placed.size());
  const bool led_contents = is_led_contents(texts, placed, places, leader_indices);
  auto table = new_detected_table(std::move(columns), std::move(rows), std::move(texts), std::move(placed));
  if (led_contents) {
    table.is_contents_table = true;
    for (auto& row : table.cells)
      for (auto& cell : row) cell = without_trailing_leader(cell);
  }
  return PlacedTable{std::move(table), std::move(places)};
}

std::optional<common::DetectedTable> detect_table_in_region(const std::vector<IndexedItem>& region, bool body_font_pass,
                                                    const ClaimedTest& is_claimed) {
  auto t = detect_placed_table_in_region(region, body_font_pass, is_claimed);
  if (!t) return std::nullopt;
  return std::move(t->table);
}

}  // namespace folioscan::tables::detect_heuristic
