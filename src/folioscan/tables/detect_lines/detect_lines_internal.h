// Shared tolerances, the log and small tests of the ruling-line detector.
#pragma once

#include <spdlog/logger.h>

#include <cstring>
#include <string_view>

#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines {

// Debug and trace log under folioscan::tables::detect_lines, on stderr.
spdlog::logger& log();

// Slack along a rule's reading direction and across it.
inline constexpr float kAlong = 6.0f;
inline constexpr float kAcross = 2.0f;
// Edges closer than this are one edge.
inline constexpr float kEdgeSnap = 3.0f;

std::string_view trimmed(std::string_view s);
bool is_text_item(const TextItem& it);  // not an image, not blank
// "Table 3 ...", "Table 3: ...", "Table 3. ...", in any case.
bool is_table_caption(std::string_view text);
// Whether a line among the items (ascending, in the order a content stream
// writes them) starts a table caption. A typesetter that writes each word
// apart leaves "Table" and "1:" as items of their own, one after the other
// on one baseline; a run cut inside a word (where a rule under part of the
// line starts) leaves "Ta" and "ble 2:" touching.
bool starts_table_caption(const std::vector<std::size_t>& in_order, const std::vector<common::TextItem>& items);
float reach(const TextItem& it);        // x + max(width, 0)

// Each value skips NaN; an empty list gives the infinities of an empty box.
struct RuleBox {
  float left, right, bottom, top;
};
RuleBox rule_box(const std::vector<RuleLine>& rules);
// The key of every text row, top row first.
std::vector<float> row_keys(const std::vector<TextRow>& rows);
std::vector<float> rule_positions(const std::vector<RuleLine>& rules);

bool rule_touches_box(const RuleLine& v, float left, float right, float bottom, float top);
bool vertical_spans_group(const RuleLine& v, const RuleBox& b);

std::size_t count_nonempty_rows(const CellGrid& g);
std::size_t count_nonempty_cells(const CellGrid& g);
std::size_t count_columns_with_content(const CellGrid& g, std::size_t columns);

void sort_tables_by_top_row(std::vector<common::DetectedTable>& tables);

// The rules of one ruled grid.
struct GridRules {
  std::vector<RuleLine> horizontal, vertical;
};
// The grids of a page's rules: with vertical rules, one grid a run of
// overlapping vertical rules, with the horizontal rules that meet them or
// continue their row spacing just outside; without, the stacks of horizontal
// rules apart by their spacing (each with the page's vertical rules). Grids
// of fewer than three horizontal rules are left out. A stack without column
// rules is also cut where its rules change cells, at a caption and at an
// empty band between bands of text, as split_rule_stack cuts.
class ItemsByY;
std::vector<GridRules> grid_rule_sets(const PageRules& rules, const ItemsByY& index);

// Keys that order floats in the IEEE 754 total order when compared as ints.
inline std::int32_t total_key(float f) {
  std::int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
}
inline bool total_less(float a, float b) { return total_key(a) < total_key(b); }

// The median of the gaps between neighbouring values (sorted first), 0 for
// fewer than two values.
float median_gap(std::vector<float> values);

// Sorted indices, duplicates removed.
void sort_unique(std::vector<std::size_t>& v);

}  // namespace folioscan::tables::detect_lines
