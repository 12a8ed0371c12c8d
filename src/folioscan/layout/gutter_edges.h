// The edges of the white between two columns: where the right column's
// lines start and the left column's lines end beside a gutter, and whether
// a gap in a line is that white.
#pragma once

#include <optional>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::layout {

// The column edges are sought within this of the gutter on its far side.
inline constexpr float kGutterSlack = 15.0f;

// Where the right column's lines start at gutter g (its text and, for a
// list, its markers), where the left column's lines end and the width of
// the white between the columns; each none when its edges are unclear
// (ragged lines).
struct GutterEdges {
  std::vector<float> right_starts;
  std::optional<float> right_start, left_end, width;
};

GutterEdges measured_gutter(const std::vector<common::TextItem>& items, float g);
// The white from `end` to `next` is the gutter's: it is most of the white
// between the columns, or it opens where the right column's lines start,
// or at the left column's edge it is half that white at least (a list's
// marker standing out of the right column's text).
bool gutter_white(const GutterEdges& e, float end, float next);

}  // namespace folioscan::layout
