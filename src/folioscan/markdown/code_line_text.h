// The text of a code listing's lines with their spacing as set: a
// fixed-pitch face puts every character, space included, one advance on, so
// the white between two items and a line's indent are counted in advances
// ("    x := a + b  # sum"), where a line of prose gets one space a gap.
#pragma once

#include <string>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown {

// The advance of the line's fixed-pitch face: the width per character of
// its longest item with a width; kCodeAdvanceEm of its size without one.
inline constexpr float kCodeAdvanceEm = 0.6f;
float code_line_advance(const layout::TextLine& line);

// The line's items in order, trimmed, with as many spaces between two as
// advances fit in the white between their glyphs (one at least where that
// white is half an advance or more).
std::string code_line_text(const layout::TextLine& line, float advance);

// Where the line's first glyph stands: its first item's x past the spaces
// that item starts with.
float code_line_start(const layout::TextLine& line, float advance);

// The number of spaces `x` stands right of `origin`, in advances (none left
// of it or without an advance).
std::size_t code_indent(float x, float origin, float advance);

}  // namespace folioscan::markdown
