// Choosing among the hypotheses: every item belongs to at most one table and
// the higher-scoring table wins it.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <unordered_set>

#include "folioscan/tables/detect_lines/detect_lines_internal.h"

namespace folioscan::tables::detect_lines {
namespace {

bool nonempty(const std::string& s) { return !s.empty(); }

// A table without rows counts as lying at 0, so the sort by top row never reads the front of an
// empty list.
float top_row(const common::DetectedTable& t) { return t.rows.empty() ? 0.0f : t.rows.front(); }

// Keys are computed once up front, and the sort moves indices rather than tables, so a score is
// not recomputed per comparison. Pairs compare by score first, then by item count.
void sort_tables_by_score(std::vector<common::DetectedTable>& tables) {
  std::vector<std::pair<std::uint64_t, std::size_t>> keys;
  keys.reserve(tables.size());
  for (const auto& t : tables) keys.emplace_back(score_table(t), t.item_indices.size());
  std::vector<std::size_t> order(tables.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Descending order; tables equal in both score and item count keep their input order, which lets
  // a caller favour some tables by listing them first.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
  std::vector<common::DetectedTable> sorted;
  sorted.reserve(tables.size());
  for (std::size_t i : order) sorted.push_back(std::move(tables[i]));
  tables = std::move(sorted);
}

}  // namespace

std::size_t count_nonempty_rows(const CellGrid& g) {
  return static_cast<std::size_t>(
      std::count_if(g.begin(), g.end(), [](const auto& row) { return std::any_of(row.begin(), row.end(), nonempty); }));
}

std::size_t count_nonempty_cells(const CellGrid& g) {
  std::size_t n = 0;
  for (const auto& row : g) n += static_cast<std::size_t>(std::count_if(row.begin(), row.end(), nonempty));
  return n;
}

// A row shorter than the column index counts as blank there, so ragged grids are read within
// bounds.
std::size_t count_columns_with_content(const CellGrid& g, std::size_t columns) {
  std::size_t n = 0;
  for (std::size_t c = 0; c < columns; ++c)
    if (std::any_of(g.begin(), g.end(), [c](const auto& row) { return row.size() > c && !row[c].empty(); })) ++n;
  return n;
}

// Row positions grow up the page, so the larger top value comes first and the result reads
// downwards.
void sort_tables_by_top_row(std::vector<common::DetectedTable>& tables) {
  std::stable_sort(tables.begin(), tables.end(),
                   [](const common::DetectedTable& a, const common::DetectedTable& b) { return total_less(top_row(b), top_row(a)); });
}

// Six items in a 3 by 2 grid with five filled cells, no blank row and no blank column gain 125 +
// 60 + 120 + 600 = 905; the one empty cell costs 4, giving 901.
std::uint64_t score_table(const common::DetectedTable& t) {
  const std::uint64_t items = t.item_indices.size();
  const std::uint64_t rows = t.cells.size();
  if (rows == 0) return 100 * items;
  const std::uint64_t filled = count_nonempty_cells(t.cells);
  const std::uint64_t cols = t.cells.front().size();
  const std::uint64_t gain = 25 * filled + 20 * count_nonempty_rows(t.cells) +
                             60 * count_columns_with_content(t.cells, t.cells.front().size()) + 100 * items;
  const std::uint64_t total = rows * cols;
  // The width comes from the first row alone, so longer later rows can make filled exceed the
  // total; the test keeps the unsigned subtraction from wrapping.
  const std::uint64_t empty = total > filled ? total - filled : 0;
  const std::uint64_t penalty = 4 * empty;
  return penalty >= gain ? 0 : gain - penalty;
}

bool shares_item(const common::DetectedTable& a, const common::DetectedTable& b) {
  const std::unordered_set<std::size_t> in_b(b.item_indices.begin(), b.item_indices.end());
  return std::any_of(a.item_indices.begin(), a.item_indices.end(), [&](std::size_t i) { return in_b.count(i) > 0; });
}

// Greedy by score: with items {1,2,3}, {3,4} and {4,5} in falling score order, the first is kept,
// the second dropped for item 3, and the third kept because a dropped table claims nothing.
std::vector<common::DetectedTable> select_non_overlapping(std::vector<common::DetectedTable> tables) {
  sort_tables_by_score(tables);
  std::unordered_set<std::size_t> taken;
  std::vector<common::DetectedTable> kept;
  for (auto& t : tables) {
    if (std::any_of(t.item_indices.begin(), t.item_indices.end(), [&](std::size_t i) { return taken.count(i) > 0; }))
      continue;
    taken.insert(t.item_indices.begin(), t.item_indices.end());
    kept.push_back(std::move(t));
  }
  // Tables were kept in score order; callers receive them in page order.
  sort_tables_by_top_row(kept);
  return kept;
}

// Scores play no part here: primary tables all stay, and a secondary one is added only if it
// shares no item with them.
std::vector<common::DetectedTable> merge_disjoint_tables(std::vector<common::DetectedTable> primary,
                                                 std::vector<common::DetectedTable> secondary) {
  std::unordered_set<std::size_t> claimed;
  claimed_item_set(primary, claimed);
  for (auto& t : secondary)
    if (std::none_of(t.item_indices.begin(), t.item_indices.end(), [&](std::size_t i) { return claimed.count(i) > 0; }))
      primary.push_back(std::move(t));
  sort_tables_by_top_row(primary);
  return primary;
}

std::vector<common::DetectedTable> select_line_tables(std::vector<common::DetectedTable> legacy,
                                              std::vector<common::DetectedTable> alternatives, std::uint32_t page) {
  // Without alternatives the legacy tables pass through in their given order, neither scored nor
  // checked for shared items.
  if (alternatives.empty()) return legacy;
  if (!legacy.empty()) {
    // Appending the alternatives after the legacy tables makes a legacy table win an exact tie in
    // the stable sort.
    for (auto& t : alternatives) legacy.push_back(std::move(t));
    // Counted before the move below gives the vector away, for the log line.
    const std::size_t combined = legacy.size();
    auto selected = select_non_overlapping(std::move(legacy));
    log().debug("detect_lines p{}: selected {} table(s) from {} legacy and alternative hypotheses", page,
                selected.size(), combined);
    return selected;
  }
  auto selected = select_non_overlapping(std::move(alternatives));
  log().debug("detect_lines p{}: accepted {} alternative table(s) (no legacy candidate)", page, selected.size());
  return selected;
}

}  // namespace folioscan::tables::detect_lines
