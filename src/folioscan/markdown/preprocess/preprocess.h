// The first two repairs of laid-out lines before Markdown is written: a drop
// cap grouped as a line of its own goes back onto the word it starts, and a
// heading or bold title that wrapped onto a second line is joined again.
// Each takes the document's lines in reading order and returns the new list.
#pragma once

#include <cstddef>
#include <vector>

#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/struct_type.h"

namespace folioscan::markdown::preprocess {

using layout::TextLine;

// A line of one or two bytes of text, an uppercase start and a first item of
// at least this many times the body size is a drop cap.
inline constexpr float kDropCapSizeRatio = 2.5f;
// Joined headings and titles stay within this many words.
inline constexpr std::size_t kMaxMergedHeadingWords = 20;
// Lines of empty items add no words, so a hostile run of them could join
// without end; a joined line stops taking lines at this many items.
inline constexpr std::size_t kMaxMergedHeadingItems = 512;

// A drop cap's text is prepended to the first lowercase-starting line of its
// page that opens a paragraph (the first line kept so far, or one after a
// line that does not start in lowercase). A drop cap without such a line
// stays as it is.
std::vector<TextLine> merge_drop_caps(std::vector<TextLine> lines, float base);

// A line of the same heading level directly below a heading, a line of a
// heading face's size directly below an unfinished line in that face (see
// `convert::heading_faces`), or a bold lowercase-starting line directly
// below an unfinished bold line, is appended to the line above. A heading's
// wrapped line that the column order read later, standing above every line
// read since, is taken back behind the heading first.
std::vector<TextLine> merge_heading_continuations(std::vector<TextLine> lines, float base,
                                                  const std::vector<float>& tiers, const StructRoles* struct_roles);

}  // namespace folioscan::markdown::preprocess
