// Tables ruled between their rows only (Word's and Writer's report tables,
// LaTeX's \hline after every row): the lines between two rules are one row,
// however many lines its cells wrap to; the columns come from the white
// between the cells.
#pragma once

#include <optional>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines {

class ItemsByY;

// The table of one stack of horizontal rules and the text lines between
// them (`lines`, top first), or nothing: it needs rules between the rows (at
// least four, so three bands or more, every band holding text) and two
// columns or more. A table ruled under each row only has its header over the
// top rule: a line there, within one row's height, whose phrases stand in
// two columns or more and run across none, is the first row.
std::optional<common::DetectedTable> row_band_table(const ItemsByY& index, const RuleGroup& stack,
                                                    const std::vector<TextRow>& lines);

}  // namespace folioscan::tables::detect_lines
