// Escaping a page's own characters where Markdown (as GitHub renders it)
// would read them as markup, so that the text reads as printed: "*right*"
// stays starred, `snake_case` stays one word, "a<b" is no tag, "[1](2)" no
// link. Characters that mark nothing where they stand are left as they are,
// so the Markdown source stays readable too ("2 * 3", "snake_case",
// "see [1] and [2]").
#pragma once

#include <string>
#include <string_view>

namespace folioscan::markdown {

// `text` with the characters escaped that would open or close markup.
// `before` is the character written just before it ('\0' at the start of a
// line), `after` the one that follows it ('\0' at the end of a line); both
// decide whether a "*" or "_" can open or close emphasis and whether a "]"
// starts a link target or ends a link definition's label.
std::string escape_markdown_text(std::string_view text, char before, char after);

// The text with every backslash escape of ASCII punctuation undone, for the
// checks that judge how a page's text reads (a fill line "\_\_\_" is as
// much a fill line as "___").
std::string unescape_markdown_text(std::string_view text);

}  // namespace folioscan::markdown
