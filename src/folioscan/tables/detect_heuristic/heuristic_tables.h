// Borderless tables: tables with neither drawn cells nor ruling lines, only
// text set in aligned columns.
//
// detect_heuristic_tables finds horizontal bands of the page whose text looks
// like a table, in two passes over the prepared items: blocks set smaller
// than the body text (footnote-size tables), then runs of body-size rows that
// each break into two or more clusters at matching positions. Each band goes
// to detect_table_in_region, which builds the grid and validates it. Nothing
// here fails: whatever is rejected simply yields fewer tables (the reasons go
// to the debug log of folioscan::tables::detect_heuristic).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/tables/detect_heuristic/heuristic_types.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::detect_heuristic {

// Tables in the order found (small-font tables first); item indices refer to
// `items`, ascending, each once.
std::vector<common::DetectedTable> detect_heuristic_tables(const std::vector<common::TextItem>& items, float base,
                                                   bool skip_body_font_pass, float text_width);

// The detector on a page run by itself (the command line, the corpus checks),
// without a document's body size: the page's upper median item size stands
// for it, and the items' horizontal extent for the text width.
std::vector<common::DetectedTable> detect_heuristic_tables_on_page(const std::vector<common::TextItem>& items);

// Small-font regions from the y values of the candidates that are no
// scripts: runs without a gap of more than 30, of at least 4 values, padded
// by 5.
std::vector<Region> small_font_regions(std::vector<float> ys);

// Body-font regions: runs of rows that break into two or more clusters whose
// starts line up from row to row. `cut_groups`, when given, receives each
// group that failed the score as a whole and was searched for aligned runs:
// a contents list whose entries are indented by level is such a group, and
// its runs are pieces of it.
//
// `barriers` are text that is no candidate (a title, a heading, body text
// in another size): two rows with such a line between them, more than a row's
// reach (8) from both and over their x range, are parted there. Rows far apart with
// headings between (a running head over a short contents list, numbered
// subsection headings down a page) line up as labels beside numbers; a
// table's rows are not parted by lines of other text.
struct BarrierLine {
  float y = 0, x_from = 0, x_to = 0;
};
std::vector<Region> find_table_regions_strict(const std::vector<IndexedItem>& candidates,
                                              std::vector<Region>* cut_groups = nullptr,
                                              const std::vector<BarrierLine>& barriers = {});

// (ma + mb) / (2 max(|a|, |b|)) for two rows' sorted cluster starts, where ma
// counts the starts of a within 10 of some start of b and mb the reverse.
float row_pair_alignment(const std::vector<float>& a, const std::vector<float>& b);
// The mean of row_pair_alignment over the pairs of rows of a group.
float group_alignment_score(const std::vector<std::vector<float>>& starts);
// A group that fails the score as a whole may still hold a table: prose
// lines broken into a few pieces qualify as rows too, and a run of them
// above or below a table drags the group's mean down. The group is cut
// wherever neighbouring rows do not line up (row_pair_alignment below the
// score's minimum); the runs of at least 3 rows, short of the whole group,
// are returned as [from, to) row ranges, in order, to be scored themselves
// (a run needs 0.6, more than a group: it is a second guess).
std::vector<std::pair<std::size_t, std::size_t>> aligned_runs(const std::vector<std::vector<float>>& starts);

// Whether the caller has given an item (by its index) to a table already.
using ClaimedTest = std::function<bool(std::size_t)>;

// The cell an item was placed in, by row and column of the table.
struct CellPlace {
  std::size_t row = 0, col = 0;
  bool operator==(const CellPlace&) const = default;
};
// A table with the cell of each entry of its item indices (in step); `places`
// is empty when the table did not come from the grid (a contents list).
struct PlacedTable {
  common::DetectedTable table;
  std::vector<CellPlace> places;
};

// The table the region's items form, if any; item indices are the region's
// pair indices.
std::optional<common::DetectedTable> detect_table_in_region(const std::vector<IndexedItem>& region, bool body_font_pass,
                                                    const ClaimedTest& is_claimed);
std::optional<PlacedTable> detect_placed_table_in_region(const std::vector<IndexedItem>& region,
                                                         bool body_font_pass, const ClaimedTest& is_claimed);

// Items placed by row, then column.
using ItemGrid = std::vector<std::vector<std::vector<IndexedItem>>>;

// Rows at the bottom of a grid that are running text rather than table rows:
// fewer than two figures, and an item stretching across two or more column
// positions besides its own (a line of prose that split at a wide space and
// so reached the region finder as two clusters). At most all rows but the
// first are counted.
std::size_t trailing_prose_rows(const ItemGrid& grid, const std::vector<float>& columns);

// Lines of one justified paragraph, not a table: at least
// kMinJustifiedRows stretched lines of two cells or more, then maybe the
// paragraph's last line; every cell of a stretched line one word (the first
// line's first cell may carry a note's mark before it), the last line's
// cells words only; every line but the last ending at the grid's right edge
// and every line but the first starting at its left edge; and the words of
// one column reaching past the start of the next column's words on another
// stretched line. `texts` are the grid's cell texts; rows without a printed
// item are left out.
inline constexpr std::size_t kMinJustifiedRows = 2;
bool is_justified_paragraph(const ItemGrid& grid, const CellGrid& texts);

// Leading rows of a first text grid that are captions or labels over the
// table body rather than table rows.
std::size_t leading_caption_rows(const CellGrid& grid);
// Ends with ':' (at least two bytes), or holds ": " and is not numeric.
bool is_label_text(std::string_view trimmed);

// Adds a column of row labels standing left of a small-font table whose
// cells are mostly figures. `candidates` are the pass's (index, item) pairs;
// `taken` answers for the items other tables took. Returns the items added.
std::vector<IndexedItem> recover_label_column(PlacedTable& table, const std::vector<IndexedItem>& candidates,
                                              const ClaimedTest& taken, const Region& region);

}  // namespace folioscan::tables::detect_heuristic
