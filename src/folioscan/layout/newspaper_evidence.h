// The evidence that the columns of a page are read one after the other
// (newspaper) rather than row by row across them (a table): their line
// counts, their full lines and prose, and rows they do not share.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// The columns are read one after the other.
bool is_newspaper_layout(const std::vector<std::vector<TextLine>>& column_lines,
                         const std::vector<ColumnSpan>& columns);
// Short columns of prose: each a few lines (one under kMinColumnLines beside
// one of twice as many), half of them full at least.
bool mostly_full_columns(const std::vector<std::vector<TextLine>>& col_lines, const std::vector<ColumnSpan>& columns);
// Columns that are read one after the other whatever their line counts:
// every column holds a run of prose lines (a column of a few lines a
// shorter one) and one a run of kMinProseRun. The columns of a table seldom
// hold runs of full lines of words, and never all of them.
bool prose_columns(const std::vector<std::vector<TextLine>>& col_lines, const std::vector<ColumnSpan>& columns);
// Columns none of whose lines stands on a row of another column's: read row
// by row they would only be interleaved by height (the headings of a price
// list in two columns whose tables were taken out), so they are read one
// after the other.
bool no_shared_rows(const std::vector<std::vector<TextLine>>& col_lines);

}  // namespace folioscan::layout
