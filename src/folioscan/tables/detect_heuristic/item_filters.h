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

std::vector<const TextItem*> struck_item_refs(const std::vector<TextItem>& items);
std::vector<const TextItem*> unstruck_item_refs(const std::vector<TextItem>& items);
// The spans of the lines, line after line.
std::vector<Span> run_spans(const std::vector<StruckLine>& lines);
// (y, item) for each item of at least kBodySizeThreshold (NaN fails), in item
// order; the caller sorts them by y.
std::vector<KeyedItem> large_font_entries(const std::vector<TextItem>& items);
// Every pair but the one at place p of the row.
std::vector<IndexedItem> pairs_except_position(const std::vector<IndexedItem>& row, std::size_t p);
// The pairs whose item rise is exactly 0 (either zero; NaN fails).
std::vector<IndexedItem> baseline_pairs(const std::vector<IndexedItem>& pairs);
std::vector<float> pair_item_font_sizes(const std::vector<IndexedItem>& pairs);
std::vector<float> pair_item_ys(const std::vector<IndexedItem>& pairs);
std::vector<std::size_t> pair_item_indices(const std::vector<IndexedItem>& pairs);
// Views into the items' texts, trimmed of white space; one per pair.
std::vector<std::string_view> pair_trimmed_texts(const std::vector<IndexedItem>& pairs);
// A character other than a space or a leader dot (. · ․ …).
bool has_non_leader_char(std::string_view text);
// The trimmed texts that are more than dot leaders.
std::vector<std::string_view> pair_texts_without_leaders(const std::vector<IndexedItem>& pairs);

}  // namespace folioscan::tables::detect_heuristic
