// A table of contents, an index or a list of figures read as lines that end
// in a page number. Such a list defeats the column statistics of an ordinary
// table, so the borderless detector first tries to read its region this way;
// a reading that succeeds becomes a two-column table (entry text, page).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/tables/detected_table.h"
#include "folioscan/tables/rtl_cells.h"

namespace folioscan::tables::detect_heuristic {

// One to four ASCII digits, or a canonical roman numeral, trimmed.
std::optional<std::uint32_t> parse_page_number(std::string_view text);

// The text without a trailing dot leader of at least three dots, trimmed; a
// text ending in one or two dots keeps them.
std::string without_trailing_leader(std::string_view text);

// Whether one line reads as a contents entry (a label, then a page number on
// the baseline at the right), and the right edge of that page number. The
// edge is set once the page number is read, whatever the label turns out to
// be; it means nothing for a line rejected before.
struct ContentsRowMark {
  bool is_entry = false;
  float page_right = 0;
};

// `line`: the items of one row, sorted by x.
ContentsRowMark contents_entry_edge(const std::vector<IndexedItem>& line);

// The page-number right edges of the entry lines, in line order.
std::vector<float> entry_page_rights(const std::vector<ContentsRowMark>& marks);
// The page value of each entry line that yields one, in line order.
std::vector<std::uint32_t> entry_page_numbers(const std::vector<std::vector<IndexedItem>>& lines,
                                              const std::vector<ContentsRowMark>& marks);

// A page value inside the line followed by a capitalised word ("Scope 4
// Terms 7"): a second column of entries beside the first.
std::optional<std::uint32_t> row_pattern_check(const std::vector<IndexedItem>& line);
// The page value of the line's last item on the baseline.
std::optional<std::uint32_t> last_unshifted_item_text_check(const std::vector<IndexedItem>& line);

// A dot leader on its own: leader characters only (space, full stop,
// U+00B7, U+2024, U+2026), with at least three dots (an ellipsis counts three).
bool is_dot_leader_text(std::string_view text);

// The region (claimed items included) read as a contents list; none, with
// the reason logged, when it does not read as one.
std::optional<common::DetectedTable> read_contents_list(const std::vector<IndexedItem>& region);

}  // namespace folioscan::tables::detect_heuristic
