// Vetoes of table hypotheses that text alignment alone produced: prose set in
// parallel columns, text spread one word per cell, numbered lists, and tables
// made of running headers or footers (items whose text and position recur on
// three or more pages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "folioscan/markdown/markdown_types.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::markdown {

// A running header or footer is recognised by its text and its position on
// the half-point grid.
struct RunningEdgeKey {
  std::string text;  // trimmed
  std::int32_t x2 = 0, y2 = 0;
  bool operator==(const RunningEdgeKey&) const = default;
};
struct RunningEdgeKeyHash {
  std::size_t operator()(const RunningEdgeKey& k) const;
};
using RunningEdgeKeys = std::unordered_set<RunningEdgeKey, RunningEdgeKeyHash>;

// (trimmed text, round(2x), round(2y)); halves away from zero, saturating, NaN 0.
RunningEdgeKey running_edge_key(const common::TextItem& item);
// Rounded to the nearest integer, halves away from zero, saturating at the
// i32 limits, NaN as 0.
std::int32_t round_to_i32(float v);

bool is_parallel_prose_table(const common::DetectedTable& table);
// Cells that are paragraphs: more than half of the non-empty cells hold
// kProseCellWords words or more. Rules drawn around running text (a page
// frame, a box of notes) make such grids; the text is no table.
inline constexpr std::size_t kProseCellWords = 30;
bool is_prose_cell_table(const common::DetectedTable& table);
// Lines of prose set in two or three text columns, taken word group by word
// group: at least kMinWrappedProseCells cells, half or more of them starting
// in lower case, and under a quarter of them figures. Tables hold labels and
// figures; prose lines cut at the gutters hold pieces of sentences.
inline constexpr std::size_t kMinWrappedProseCells = 8;
// A grid without a figure and with a cell that ends a sentence (at its end,
// or inside it before a capital) needs only kMinWordOnlyProseCells such
// cells, however many rows they stand in. A row holding nothing but a short
// bare number (a page number under notes) is left out of the count.
inline constexpr std::size_t kMinWordOnlyProseCells = 4;
// So are grids more than half of whose cells are sentences of
// kMinSentenceWords words or more (a justified paragraph parted where its
// full stops widen the spaces), from kMinSentenceCells of them.
inline constexpr std::size_t kMinSentenceWords = 4, kMinSentenceCells = 3;
// So is a grid without a figure whose first row reads "Table 1: ..." (or
// "Figure 2. ..."): a justified caption's lines parted at its wide spaces.
bool is_wrapped_prose_table(const common::DetectedTable& table);
// Entries of an index set in two columns or more, read across: every column
// holds entries ("Water, 32, 125", "geometric, 34–36") and headwords without
// pages, at least kMinIndexCells of them, most with pages and no cell a bare
// figure. A table's rows pair labels with figures; an index's columns are
// text columns with a gutter between them.
inline constexpr std::size_t kMinIndexCells = 6;
bool is_index_columns_table(const common::DetectedTable& table);
// Rows that are lines of a paragraph going on under them: some row holds
// two items side by side, and the line one row pitch below the last row, in
// the grid's type, starts at the grid's left edge in lower case. A justified
// line's stretched spaces part it into cells; a table's rows do not run on
// into a sentence. A contents list is left alone. `items` are those the
// table's item indices refer to.
bool runs_on_into_prose(const std::vector<common::TextItem>& items, const common::DetectedTable& table);
// A grid that cuts a line of text in two: a word it did not take stands on
// the baseline of one of its words, a word space before or after it, and
// the later of the two words starts in lower case. The
// row is a piece of a line of prose, as a justified line's stretched spaces
// leave it. A contents list is left alone.
bool cuts_a_line(const std::vector<common::TextItem>& items, const common::DetectedTable& table);
// A list of titles and page numbers under a contents title: two columns,
// every row a title with a letter beside a page number of 1-4 digits, the
// numbers never going back, and the nearest line above the grid (within
// kContentsTitleReach of its type size) reading "Contents" or "Table of
// Contents" (or the like in French, German, Spanish, Italian or Dutch), case
// aside. A short list of section titles without leaders or numbers lines up
// as a table of labels and figures; its title says what it is. `items` are
// those the table's item indices refer to.
inline constexpr float kContentsTitleReach = 4.0f;
bool is_titled_contents_list(const std::vector<common::TextItem>& items, const common::DetectedTable& table);
// "2.1 Scope of the work": 1-4 dotted pieces of 1-3 digits, then three words
// or more starting with an upper-case letter.
bool is_numbered_section_heading(std::string_view text);
bool is_single_word_cell(std::string_view text);
// At least 80% of the table's non-empty items are repeated edge keys.
bool is_running_header_table(const std::vector<common::TextItem>& items, const common::DetectedTable& table,
                             const RunningEdgeKeys& keys);
// "1." .. "123)": 2 to 4 bytes, digits then one "." or ")".
bool is_numbered_marker(std::string_view text);

}  // namespace folioscan::markdown
