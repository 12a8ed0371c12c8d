// The short lists the borderless detector derives from its items: struck and
// unstruck items, the spans of a run of struck lines, the body-size index,
// and projections of (index, item) pairs. Each walks its input once, keeps
// input order and changes nothing.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "folioscan/tables/detect_heuristic/heuristic_types.h"

namespace folioscan::tables::detect_heuristic {

// Items smaller than this never stand in the size index: the single-precision
// 6 x 1.2, one step above the float nearest 7.2.
inline constexpr float kBodySizeThreshold = 6.0f * 1.2f;

std::vector<const common::TextItem*> struck_item_refs(const std::vector<common::TextItem>& items);
std::vector<const common::TextItem*> unstruck_item_refs(const std::vector<common::TextItem>& items);
// The spans of the lines, line after line.
std::vector<Span> run_spans(const std::vector<StruckLine>& lines);
// (y, item) for each item of at least kBodySizeThreshold (NaN fails), in item
// order; the caller sorts them by y.
std::vector<KeyedItem> large_font_entries(const std::vector<common::TextItem>& items);
// A character other than a space or a leader dot (. · ․ …).
bool has_non_leader_char(std::string_view text);

}  // namespace folioscan::tables::detect_heuristic
