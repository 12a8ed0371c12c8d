// Reading order around images: two-column text beside a staggered column of
// pictures, or under one full-width picture, found as a split x and the
// vertical band in which the text runs in two columns.
#pragma once

#include <optional>
#include <vector>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout::reading_order {

struct FlowSplit {
  float split = 0;
  float bottom = 0;
  float top = 0;
};

// `two_columns` holds when column detection found exactly two spans for the
// page; `boundary` is then the right end of the first one.
std::optional<FlowSplit> image_flow_split(const std::vector<common::TextItem>& items, const std::vector<layout::Box>& images,
                                          bool two_columns, float boundary);

// Enough letters and words (or CJK characters) to read as prose.
bool is_prose_like_text(const layout::ItemRefs& items);

// The paired flow holds when both sides have enough rows and one side has
// clearly fewer than the other.
std::optional<FlowSplit> finish_paired_image_flow(std::size_t left_rows, std::size_t right_rows, FlowSplit found);

}  // namespace folioscan::layout::reading_order
