// Text that runs on down the columns: words broken at a line's end and
// sentences that go on in the next line of the column, or from one
// column's foot into the next column's head.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// Words broken at line ends go on down the column in two columns or more
// (in every column of two), or several times down one column (a column of
// prose beside a short one of a heading, a few lines and a chart's labels):
// the columns hold running text, read one after the other however few
// their lines. Read by rows, each broken word would be continued by
// another column's line.
// A word broken at a column's foot that goes on at the next column's head
// says as much: the text runs from one column into the next.
bool words_run_on_down_columns(const std::vector<std::vector<TextLine>>& col_lines);
// Sentences that go on from line to line down every column, or from the end
// of one column's run into the next column's head, mark running text however
// short its columns: read by rows, each sentence would be cut by the other
// column's lines. A table's cells seldom run on in lower case in every
// column, and never from the foot of one column into the head of the next.
bool sentences_run_on_down_columns(const std::vector<std::vector<TextLine>>& col_lines);

}  // namespace folioscan::layout
