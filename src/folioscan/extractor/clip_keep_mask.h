// The keep mask of the clip filter: which runs of a page stay, given the clip
// rectangle each was painted under.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/extractor/clip_tracker.h"

namespace folioscan::extractor::clip_boundaries {

using ClipKeepMask = std::vector<bool>;

// Appends one flag per item of [start, end) (true = keep), the clip at the same
// position as its item; a position without a clip entry has none.
void clip_keep_mask(const std::vector<common::TextItem>& items, const std::vector<std::optional<ClipRect>>& clips,
                    std::size_t start, std::size_t end, ClipKeepMask& mask);

}  // namespace folioscan::extractor::clip_boundaries
