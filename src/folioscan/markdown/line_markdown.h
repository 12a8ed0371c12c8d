// One laid-out line as Markdown: the join rule between neighbouring items
// (space or not) and the renderer that writes a line's items with script,
// emphasis and decoration markup. With every switch off the renderer gives a
// line's plain text, which the heading, furniture and classification tests
// read. The lower-level rules (script joins, fractions, script markup) live
// with the cell text in folioscan/tables/cell_text.h.
#pragma once

#include <string>
#include <string_view>

#include "folioscan/common/text_item.h"
#include "folioscan/layout/text_line.h"

namespace folioscan::markdown {

// Whether a space goes before `cur` when it follows `prev`, given the text
// built so far and the line's word-gap factor.
bool items_need_space(const common::TextItem& prev, const common::TextItem& cur, std::string_view so_far,
                      float word_gap_factor);

// The line's items joined in order. `bold` and `italic` switch on "**" and
// "*" runs, `decorations` the <u> and <s> runs; raised and lowered items are
// always wrapped in <sup>/<sub>.
std::string line_markdown_with_styles(const layout::TextLine& line, bool bold, bool italic,
                                      bool decorations);

// Some character is a letter or a number (ASCII, or from U+00AA up with the
// Alphabetic property or a numeric category).
bool has_alnum(std::string_view text);

// The line with all markup switches off.
inline std::string line_plain_text(const layout::TextLine& line) {
  return line_markdown_with_styles(line, false, false, false);
}

}  // namespace folioscan::markdown
