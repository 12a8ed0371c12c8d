// The records the layout stage hands on: lines of items in reading order,
// column spans, the horizontal bands of a page and the regions around images.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/layout/layout_routines.h"

namespace folioscan::layout {

// The items of one visual line in reading order. `y` is the height key (line
// key) of the item that started the line and is never updated afterwards.
struct TextLine {
  std::vector<common::TextItem> items;
  float y = 0;
  std::uint32_t page = 0;
  float word_gap_ratio = 0;
};

// One column, (left x, right x); lists run left to right and neighbours share
// their boundary.
using ColumnSpan = std::pair<float, float>;


// One horizontal band of a page. `anchor_columns` keeps the columns as first
// detected, so that merging compares against them and not the widened ones.
struct YBand {
  std::vector<ColumnSpan> columns;
  std::vector<ColumnSpan> anchor_columns;
  float top = 0;
  float bottom = 0;
};

enum class RegionKind : std::uint8_t { FullWidth, Column };
const char* region_kind_name(RegionKind kind);

struct RegionNode {
  std::vector<common::TextItem> items;
  RegionKind kind = RegionKind::FullWidth;
};

// The mean distance between the lines' heights; 0 for fewer than two lines.
float mean_line_spacing(const std::vector<TextLine>& lines);
// The `y` of each line, in line order.
std::vector<float> line_y_values(const std::vector<TextLine>& lines);

}  // namespace folioscan::layout
