// Text-only predicates that conversion and the heading pass apply to a
// line's plain text: formula and fragment lines that cannot be headings,
// contents-list leaders, contents titles and dot runs.
#pragma once

#include <string_view>

namespace folioscan::markdown::analysis {

// A formula, an equation-numbered line, a definition or a run-on fragment.
bool disqualifies_heading(std::string_view text);
// A dot leader of three or more dots and a 1-4 digit page number at the end.
bool ends_with_leader_page_number(std::string_view text);
// "....", a spaced leader ". . . ." or two runs of three dots.
bool has_dot_leader(std::string_view text);
// "Contents" or "Table of contents", any case, trailing colons ignored.
bool is_contents_title(std::string_view text);
// Only spaces and dots, at least two dots.
bool is_dot_run(std::string_view text);
// The line ends its sentence: a stop, after any closing quotes, brackets
// and markup.
bool ends_sentence(std::string_view text);

}  // namespace folioscan::markdown::analysis
