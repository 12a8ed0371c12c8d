// Lines that name a picture rather than head the text below: a short line
// centred on its page's measure under a wide white (the picture, which is
// no text line), and labels set side by side under pictures in a row. Set
// bold in the body's size they read like heads, but they start nothing:
// the text goes on after them as it went on before the picture.
#pragma once

#include <string>
#include <vector>

#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/heading/heading.h"
#include "folioscan/markdown/markdown_types.h"
#include "folioscan/markdown/placed_block.h"

namespace folioscan::markdown::convert {

// The white above a label is at least this many body sizes (a heading's
// space above is two or three); its centre lies within this share of the
// measure of the measure's centre, and it starts at least this many body
// sizes right of the measure's left edge. The measure is the text's in the
// few lines below the label.
inline constexpr float kPictureGapSizes = 5.0f;
inline constexpr float kCentredShare = 0.06f;
inline constexpr float kCentredIndentSizes = 2.0f;
// Labels side by side stand this many of their sizes apart at least.
inline constexpr float kSideLabelGapSizes = 3.0f;

// Two runs or more on one row with a white of three sizes between them,
// the first run words rather than a number ("Page 1", "2.1" and
// "IV" before a title's white are a heading's own).
bool labels_side_by_side(const layout::TextLine& line);

// A picture a label stands under is at least this many body sizes high
// and wide (a rule is none); its foot lies at most this many body sizes
// above the label's baseline, and the label's centre within this share of
// its width (and a body size) of its centre.
inline constexpr float kMinPictureSizes = 2.0f;
inline constexpr float kLabelDropSizes = 4.0f;
inline constexpr float kOnPictureShare = 0.15f;

// The lines that are centred picture labels; `texts` are the lines'
// trimmed plain texts. A white that a table of `tables` fills is the
// table's: the line under it is the next table's title or the text's.
// `drawn` holds the shapes of each page (drawn_shapes_by_page): a picture
// right above a line stands for the white above it, also where no line
// above measures that white.
heading::LineIndexSet centred_picture_labels(const std::vector<layout::TextLine>& lines,
                                             const std::vector<std::string>& texts, float base,
                                             const PageBlocks& tables, const PageBoxMap& drawn = {});

}  // namespace folioscan::markdown::convert
