// Runs of bold body-size lines: short bold titles that wrapped over two or
// three lines are put back onto one line, unless the run touches running
// text above or below it. `FOLIOSCAN_NO_MERGE` switches this merge off.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::convert {

using layout::TextLine;

// Lines of a run share their first item's size within this many points.
inline constexpr float kBoldRunSizeSlack = 0.5f;
// Neighbouring run lines start within this many units of each other.
inline constexpr float kBoldRunIndentSlack = 40.0f;
// A merged title has two or three lines and at most this many words.
inline constexpr std::size_t kMaxBoldRunLines = 3;
inline constexpr std::size_t kMaxBoldRunWords = 15;

// Bold throughout at body size (0.95 to 1.2 times `base`), the items' sizes
// within half a point of the first.
bool is_bold_body_line(const TextLine& line, float base);
// `b` is the next line below `a` on its page, within `thr`, starting within
// 40 units of it.
bool continues_below(const TextLine& a, const TextLine& b, float thr);
// The largest x + width over the lines' items, at least `start`.
float max_right_edge(const TextLine* first, const TextLine* last, float start);
// "1.2 Scope", "3.1.4 Results": two or more dotted groups of 1 to 3 digits,
// then white space and a letter.
bool starts_with_section_number(std::string_view text);

// The end (inclusive) of the run of bold body lines starting at `k`.
std::size_t bold_run_end(const std::vector<TextLine>& lines, std::size_t k, float base, float thr);

// Whether the environment asks for the bold-run merge to be skipped: the
// variable present with a valid UTF-8 value, the empty value included.
bool no_merge_requested();

std::vector<TextLine> merge_bold_runs(std::vector<TextLine> lines, float base, float thr);

}  // namespace folioscan::markdown::convert
