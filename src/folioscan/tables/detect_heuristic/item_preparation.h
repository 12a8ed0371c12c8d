// The working list of the borderless detector. Before it looks for aligned
// columns it
//  - finds bands of struck-through lines, inside which only the columns of
//    underlined text stay eligible (struck-through text is deleted text, and
//    redlined tables mark their surviving columns by underlining);
//  - joins neighbouring alike items of a line into runs;
//  - cuts a single wide run holding only a row of figures into one item per
//    figure;
//  - flags small items hanging off a larger neighbour (superscripts and
//    subscripts, or small print beside a heading).
// Everything is computed afresh per call; nothing is logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "folioscan/tables/detect_heuristic/heuristic_types.h"

namespace folioscan::tables::detect_heuristic {

// The prepared items: `items` are the final items; final item i comes from
// merged item merged_of[i], which was made from the input items
// inputs_of_merged[merged_of[i]] (input order of the run). The three flag
// lists hold one byte per final item.
struct PreparedItems {
  std::vector<common::TextItem> items;
  std::vector<std::size_t> merged_of;
  std::vector<std::vector<std::size_t>> inputs_of_merged;
  std::vector<std::uint8_t> eligible, script, large_neighbour;
};

PreparedItems prepare_items(const std::vector<common::TextItem>& items, float base, float text_width);

// Struck-through bands, in ascending y.
std::vector<StruckLine> struck_lines(const std::vector<common::TextItem>& items);
std::vector<StruckBand> struck_bands(const std::vector<common::TextItem>& items, float text_width);

// The first band whose top is at or above y, when y is at or above its
// bottom. Band tops ascend, as struck_bands builds them.
const StruckBand* band_at_height(const std::vector<StruckBand>& bands, float y);
// Spans sorted by start and not overlapping: the first span ending at or
// right of the item's x starts at or left of its right end.
bool item_overlaps_spans(const common::TextItem& item, const std::vector<Span>& spans);
// The same span starts at or left of the item's x.
bool x_in_intervals(const common::TextItem& item, const std::vector<Span>& spans);
// Walking the items (the underlined ones only when asked), n y positions more
// than 8 apart from each other are found; n is at most 3.
bool has_distinct_heights(const std::vector<const common::TextItem*>& items, bool underlined_only, std::size_t n);
// Eligibility of one item: struck-through items never; items outside every
// band always; inside a wide band without underlined columns never; over the
// band's spans only inside an underlined column. `bands` and
// `underline_columns` run in step (the second is each band's columns).
bool item_line_test(const common::TextItem& item, const std::vector<StruckBand>& bands,
                    const std::vector<std::vector<Span>>& underline_columns);

// One digit or one of % ( ) + , - . for every character, and a digit.
bool is_numeric_token(std::string_view text);
// Pieces of a wide run (wider than 20 font sizes) that holds only figures,
// one per figure, spread evenly over its width; none with fewer than three.
std::optional<std::vector<common::TextItem>> split_numeric_run(const common::TextItem& item);

// The size index over the final items.
SizeIndex build_size_index(const std::vector<common::TextItem>& items);
// Entries before the first one whose key is not below y - window.
std::size_t first_entry_in_y_window(const SizeIndex& index, const common::TextItem& item);
// A larger item (at least 1.2 times this one's size and at least `min_size`)
// stands right beside this one, a little above or below its baseline.
bool nearby_larger_font_check(const SizeIndex& index, const common::TextItem& item, float min_size);

}  // namespace folioscan::tables::detect_heuristic
