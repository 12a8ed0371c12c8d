// The structure-tree detector: per declared table, its rows on the page, the
// cells matched to items by marked-content id, then the plain table (cells
// where the tree puts them) or, when the tree leaves cells out and a header
// printed above can be recovered, the table aligned to measured columns.
#include <algorithm>
#include <cmath>

#include "folioscan/common/float_orderings.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/detect_struct/header_recovery.h"
#include "folioscan/tables/detect_struct/matching_routines.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_struct {
namespace {

// Left edges closer than this are one column.
constexpr float kColumnSeparation = 18.0f;

// std::unique drops only neighbouring repeats, so the sort has to come first.
void sort_unique(std::vector<std::size_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Greatest max_y of a row's cells; 0 when none has one.
float row_position(const MatchedRow& row) {
  // Kept optional so that 0 does not take part in the comparison: a row whose greatest y is -5
  // gives -5, not 0.
  std::optional<float> y;
  for (const auto& c : row)
    if (c.max_y) y = y ? std::fmax(*y, *c.max_y) : *c.max_y;
  return y.value_or(0.0f);
}

// What one page holds of one declared table. rows[i] and matched[i] describe the same row, and
// columns is the cell count of the widest row, so a row may be shorter. The row pointers lead into
// the StructTable, which must outlive the Shape.
struct Shape {
  std::vector<const StructRow*> rows;
  std::vector<MatchedRow> matched;
  std::size_t columns = 0;
};

// No minimum is taken over the rows: each column gets the left edge of the first row whose cell
// reaches an item. With 200 in the first row and 190 in the second, the column stands at 200; a
// column without a match keeps 0.
std::vector<float> column_minima(const Shape& s, const std::vector<common::TextItem>& items, const McidIndex& index,
                                 std::uint32_t page) {
  std::vector<float> out(s.columns, 0.0f);
  for (std::size_t c = 0; c < s.columns; ++c)
    for (const StructRow* row : s.rows) {
      if (c >= row->size()) continue;
      if (auto x = cell_items_min_x((*row)[c], items, index, page)) {
        out[c] = *x;
        break;
      }
    }
  return out;
}

common::DetectedTable plain_table(const Shape& s, std::vector<float> minima) {
  std::vector<float> rows;
  CellGrid cells;
  std::vector<std::size_t> indices;
  for (const auto& row : s.matched) {
    rows.push_back(row_position(row));
    auto texts = row_cell_texts(row);
    // Pads short rows with empty texts so that the rows of the grid have equal width.
    texts.resize(s.columns);
    cells.push_back(std::move(texts));
    row_item_indices(row, indices);
  }
  // Two cells may name the same id, which brings the same item in twice.
  sort_unique(indices);
  return new_detected_table(std::move(minima), std::move(rows), std::move(cells), std::move(indices));
}

// Adds each candidate lying more than the separation from every position,
// until there are `limit` positions; kept ascending.
void add_separated(std::vector<float>& positions, const std::vector<float>& candidates, std::size_t limit) {
  for (float v : candidates) {
    if (positions.size() >= limit) return;
    // The test also covers positions added in this call: from {100}, candidates 110, 130 and 140
    // add only 130, since 110 is 10 from 100 and 140 is 10 from 130.
    const bool apart = std::all_of(positions.begin(), positions.end(),
                                   [v](float p) { return std::fabs(v - p) > kColumnSeparation; });
    if (!apart) continue;
    positions.push_back(v);
    common::sort_f32_asc(positions);
  }
}

// The row with the most matched cells supplies the first positions; edges of the other rows, then
// the minima, fill what is left. Repeating the last position makes up any shortfall, so the result
// has one entry per column.
std::vector<float> column_positions(const Shape& s, const std::vector<float>& minima) {
  std::vector<float> p = matched_cell_left_xs(row_with_most_matched_cells(s.matched));
  if (p.size() > s.columns) p.resize(s.columns);
  auto all = all_matched_cell_left_xs(s.matched);
  common::sort_f32_asc(all);
  add_separated(p, all, s.columns);
  add_separated(p, minima, s.columns);
  if (p.empty()) return minima;
  while (p.size() < s.columns) p.push_back(p.back());
  return p;
}

common::DetectedTable aligned_table(const Shape& s, const std::vector<float>& minima) {
  std::vector<float> positions = column_positions(s, minima);
  std::vector<float> rows;
  CellGrid cells;
  std::vector<std::size_t> indices;
  for (const auto& row : s.matched) {
    rows.push_back(row_position(row));
    const auto filled = non_empty_cells(row);
    const auto xs = matched_cell_left_xs(filled);
    std::vector<std::size_t> assignment;
    // xs leaves out cells without a left edge, so only equal sizes tie xs[k] to filled[k]. With
    // columns at 50, 150 and 250, edges 52 and 248 take columns 0 and 2, while counting cells
    // would put the second in column 1.
    if (xs.size() == filled.size()) {
      assignment = align_to_columns(xs, positions);
    } else {
      for (std::size_t k = 0; k < filled.size(); ++k) assignment.push_back(k);
    }
    std::vector<std::string> out(positions.size());
    for (std::size_t k = 0; k < std::min(assignment.size(), filled.size()); ++k) {
      const std::size_t col = assignment[k];
      if (col >= out.size()) continue;
      const MatchedCell& cell = *filled[k];
      if (!cell.text.empty()) {
        if (!out[col].empty()) out[col] += ' ';
        out[col] += cell.text;
      }
      indices.insert(indices.end(), cell.item_indices.begin(), cell.item_indices.end());
    }
    cells.push_back(std::move(out));
  }
  sort_unique(indices);
  return new_detected_table(std::move(positions), std::move(rows), std::move(cells), std::move(indices));
}

std::optional<common::DetectedTable> table_on_page(const StructTable& table, const std::vector<common::TextItem>& items,
                                           const McidIndex& index, std::uint32_t page) {
  auto& log = tables::log::detect_struct();
  Shape s;
  s.rows = rows_on_page(table.rows, page);
  log.debug("page {}: struct table has {} rows on this page (from {} total)", page, s.rows.size(), table.rows.size());
  if (s.rows.size() < 2) return std::nullopt;
  for (const StructRow* row : s.rows) s.columns = std::max(s.columns, row->size());
  if (s.columns < 2) return std::nullopt;
  // Dividing the limit avoids an overflow in rows times columns, and columns is at least 2 here.
  // Two columns allow 1048576 / 2 = 524288 rows.
  if (s.rows.size() > kMaxStructGridCells / s.columns) {
    log.debug("page {}: struct table {}x{} is wider than {} cells, skipped", page, s.rows.size(), s.columns,
              kMaxStructGridCells);
    return std::nullopt;
  }
  std::uint32_t total = 0, matched = 0;
  for (const StructRow* row : s.rows) {
    MatchedRow m;
    for (const StructCell& cell : *row) {
      // Cells count as declared, empty ones included: 3 matches among 12 cells give 0.25 and drop
      // the table, 4 give 0.33 and keep it.
      ++total;
      m.push_back(match_cell(cell, items, index, page));
      if (!m.back().item_indices.empty()) ++matched;
    }
    s.matched.push_back(std::move(m));
  }
  const float rate = total == 0 ? 0.0f : static_cast<float>(matched) / static_cast<float>(total);
  log.debug("page {}: struct table {}x{}, {}/{} cells matched ({:.0f}%)", page, s.rows.size(), s.columns, matched,
            total, rate * 100.0f);
  if (total == 0 || rate < kMinMatchRate) return std::nullopt;

  const bool incomplete = std::any_of(s.matched.begin(), s.matched.end(), [&](const MatchedRow& r) {
    return matched_cell_left_xs(r).size() < s.columns;
  });
  const auto& first = *s.rows.front();
  const auto headers = std::count_if(first.begin(), first.end(), [](const StructCell& c) { return c.is_header; });
  // At least half of the first row's cells must be headers; doubling avoids rounding, so 5 cells
  // need 3.
  const bool header_like = 2 * static_cast<std::size_t>(headers) >= first.size();
  const std::vector<float> minima = column_minima(s, items, index, page);
  common::DetectedTable plain = plain_table(s, minima);
  // The aligned layout's column search is quadratic in the column count.
  if (!incomplete || header_like || s.columns > kMaxAlignedColumns) return plain;
  common::DetectedTable aligned = aligned_table(s, minima);
  // The first two tests establish what recover_header_row requires, a row and three columns,
  // before it runs. It changes only `aligned`, so `plain` is still intact to return when no header
  // is found.
  if (!aligned.rows.empty() && aligned.columns.size() >= 3 && recover_header_row(aligned, items, page)) return aligned;
  return plain;
}

}  // namespace

std::vector<common::DetectedTable> detect_struct_tables(const std::vector<common::TextItem>& items,
                                                const std::vector<StructTable>& tables, std::uint32_t page) {
  std::vector<common::DetectedTable> out;
  if (tables.empty()) return out;
  const McidIndex index = build_mcid_index(items, page);
  for (const auto& t : tables)
    if (auto d = table_on_page(t, items, index, page)) out.push_back(std::move(*d));
  return out;
}

}  // namespace folioscan::tables::detect_struct
