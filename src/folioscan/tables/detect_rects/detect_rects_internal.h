// Tests, counters and small folds the steps of the rectangle detector share.
#pragma once

#include <spdlog/logger.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/row_routines.h"

namespace folioscan::tables::detect_rects {

// Debug log under folioscan::tables::detect_rects, on stderr.
spdlog::logger& log();

std::string_view trimmed(std::string_view s);
bool is_empty_text(std::string_view s);
float median_of(std::vector<float> v);  // element n/2 of the sorted values; v not empty
using extractor::line_key;  // rotated baseline less rise

bool item_in_stripe_region(const common::TextItem& it, std::uint32_t page, float bottom, float top, float left, float right);
std::vector<ItemEntry> collect_items_in_stripe_region(const std::vector<common::TextItem>& items, std::uint32_t page,
                                                      float bottom, float top, float left, float right);
using tables::sort_indexed_items_by_baseline_then_x;

std::size_t count_nonempty_grid_cells(const CellGrid& g);
std::size_t count_nonempty_rows(const CellGrid& g);
std::optional<std::size_t> first_nonempty_column(const CellGrid& g);
std::optional<std::size_t> last_nonempty_column(const CellGrid& g);
CellGrid slice_rows_to_columns(const CellGrid& g, std::size_t first, std::size_t last);
std::vector<float> midpoints(const std::vector<float>& v);
std::size_t count_prose_first_cells(const CellGrid& g);
std::size_t count_numbered_first_cells(const CellGrid& g);
std::size_t count_sentence_continuations(const CellGrid& g);
std::size_t count_filled_columns(const CellGrid& g, std::size_t columns);
bool has_dominant_prose_cell(const CellGrid& g);
bool has_prose_fragments(const CellGrid& g);
bool is_two_column_continuation_shape(const CellGrid& g);
std::size_t word_count(std::string_view s);

// The page's items placed in the cells of a grid (column edges ascending,
// row edges descending) by their centre and line key, in item order, with
// the indices placed.
struct PlacedItems {
  std::vector<std::vector<std::vector<ItemEntry>>> cells;
  std::vector<std::size_t> item_indices;
};
PlacedItems place_items_in_grid(const std::vector<common::TextItem>& items, const std::vector<float>& column_edges,
                                const std::vector<float>& row_edges, std::uint32_t page);

// More digits than letters: a figure, a date, a code of numbers.
bool is_figure_text(std::string_view t);

// The items of one grid row by baseline, top first, each line with the
// columns it reaches and whether it starts a table row: a label in
// `label_column` and mostly figures beside it.
struct RowLine {
  float key;
  std::vector<std::pair<std::size_t, ItemEntry>> entries;
  bool starts_row = false;
};
std::vector<RowLine> row_lines(const std::vector<std::vector<ItemEntry>>& row, std::size_t label_column);
// Enough of the lines start rows for the grid row to be several table rows.
bool splits_at_lines(const std::vector<RowLine>& lines);

// Row edges (descending) with an edge above every line that starts a row in
// a grid row that splits at its lines (the label column: the first column
// holding text); `origin` gives each new row's row in `row_edges`.
struct SplitRows {
  std::vector<float> edges;
  std::vector<std::size_t> origin;
};
SplitRows split_figure_line_rows(const std::vector<common::TextItem>& items, const std::vector<float>& column_edges,
                                 const std::vector<float>& row_edges, std::uint32_t page);

// In each row whose middle lies in a box over several (not all) columns,
// the box's one text moves to the first of them when other cells of the row
// hold text too (column edges ascending, row edges descending).
void place_spanning_box_texts(CellGrid& cells, const std::vector<float>& column_edges,
                              const std::vector<float>& row_edges, const std::vector<RectBox>& boxes);

// Clusters' boxes pooled in stacks top to bottom, a new stack below every
// line of prose (a run of text half the clusters' width across) that lies
// between one cluster and the next.
std::vector<std::vector<RectBox>> prose_separated_stacks(const std::vector<std::vector<RectBox>>& clusters,
                                                         const std::vector<common::TextItem>& items, std::uint32_t page);

// Column edges from text anchors: first item x - 5, anchor midpoints, last
// item right end + 5.
std::vector<float> text_column_edges(const std::vector<ItemEntry>& region, const std::vector<float>& anchors);

// A grid over a stack of boxes: rows from the boxes' merged edges (top first), columns
// from the text over them, with text in two rows and in 40% of the cells. None, with a
// debug line under `label`, where the stack gives no such grid.
struct StripeTextGrid {
  std::vector<float> row_edges, column_edges;
  GridCells grid;
  std::size_t rows = 0, columns = 0, nonempty_rows = 0;
  float content = 0.0f;
};
std::optional<StripeTextGrid> stripe_text_grid(const std::vector<common::TextItem>& items, std::uint32_t page,
                                               const std::vector<RectBox>& boxes, float edge_tolerance,
                                               std::string_view label);

// The header line of a striped table: the texts of its cells under the
// stripes' columns, the item indices and the line's key.
struct HeaderLine {
  std::vector<std::string> cells;
  std::vector<std::size_t> item_indices;
  float key = -INFINITY;
};
// `taken` ascending: items already in the table.
std::optional<HeaderLine> header_line_above(const std::vector<common::TextItem>& items, std::uint32_t page,
                                            const std::vector<float>& column_edges, const std::vector<float>& row_edges,
                                            const std::vector<std::size_t>& taken);

}  // namespace folioscan::tables::detect_rects
