// Tables a page draws with ruling lines: grids ruled both ways, tables ruled
// with horizontal rules only (one stack of rules at a time, or several
// independent stacks), text-anchor tables whose columns come from a header
// line, and the boxes of dense rule grids (character-box forms, timetables)
// that the layout must keep together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::detect_lines {

using common::PageLine;
using common::PageRect;
using common::TextItem;

// A horizontal rule: position is its y, start/end its x extent; a vertical
// rule: position is its x, start/end its y extent.
struct RuleLine {
  float position = 0, start = 0, end = 0;
  bool operator==(const RuleLine&) const = default;
};
// Horizontal rules of matching extent, top first.
using RuleGroup = std::vector<RuleLine>;
using ItemEntry = std::pair<std::size_t, const common::TextItem*>;
// Items of one text line, left to right; key is the y of its first item.
struct TextRow {
  float key = 0;
  std::vector<ItemEntry> entries;
};
struct RuleTableCandidate {
  common::DetectedTable table;
  float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  // Rows bounded by rules, each row the lines between two of them: a reading
  // of the rules no hypothesis that parts a band into lines may overrule.
  bool bounded_rows = false;
};
using Box = std::array<float, 4>;  // x0, y0, x1, y1

// Segments shorter than this are never rules.
inline constexpr float kMinRuleLength = 20.0f;
// Rules of one page beyond this are not looked at (maps and CAD drawings can
// draw 10^5 and more); the page is logged and treated as drawn with none.
inline constexpr std::size_t kMaxPageRules = 200'000;

// Horizontal and vertical rules of the segments on `page`, in segment order.
struct PageRules {
  std::size_t segment_total = 0;
  std::vector<RuleLine> horizontal, vertical;
};
PageRules classify_segments(const std::vector<common::PageLine>& segments, std::uint32_t page);

// Primitives.
std::vector<RuleLine> merge_collinear_rules(const std::vector<RuleLine>& rules);
std::vector<RuleGroup> group_rules_by_extent(const std::vector<RuleLine>& rules);
std::vector<RuleGroup> split_rule_stack(const RuleGroup& group, const std::vector<common::TextItem>& items, std::uint32_t page);
bool is_evenly_spaced(const std::vector<RuleLine>& rules);
// A rule's position in tenths of a point, rounded half away from zero and
// saturated to 32 bits (NaN gives 0): rules closer than that count as one.
std::int32_t rule_position_key(const RuleLine& rule);
// Adds the key of every rule to `keys`.
void rule_position_keys(const std::vector<RuleLine>& rules, std::unordered_set<std::int32_t>& keys);
std::vector<TextRow> group_items_into_rows(const std::vector<common::TextItem>& items, const std::vector<RuleLine>& rules,
                                           std::uint32_t page);
std::vector<float> column_starts(const std::vector<ItemEntry>& entries);
std::optional<std::size_t> nearest_column_start(const common::TextItem& item, const std::vector<float>& starts);

// Selection.
std::uint64_t score_table(const common::DetectedTable& t);
bool shares_item(const common::DetectedTable& a, const common::DetectedTable& b);
std::vector<common::DetectedTable> select_non_overlapping(std::vector<common::DetectedTable> tables);
std::vector<common::DetectedTable> merge_disjoint_tables(std::vector<common::DetectedTable> primary,
                                                 std::vector<common::DetectedTable> secondary);
// Removes the tables that share items with two or more reference tables: a
// hypothesis straddling two text-anchor tables describes neither, while one
// overlapping a single one is left for the selection to rank against it.
void drop_tables_sharing_items_twice(std::vector<common::DetectedTable>& tables, const std::vector<common::DetectedTable>& reference);
std::vector<common::DetectedTable> select_line_tables(std::vector<common::DetectedTable> legacy,
                                              std::vector<common::DetectedTable> alternatives, std::uint32_t page);

// Hypotheses.
std::optional<common::DetectedTable> grid_from_rule_group(const std::vector<common::TextItem>& items,
                                                  const std::vector<RuleLine>& horizontal,
                                                  const std::vector<RuleLine>& vertical, std::uint32_t page,
                                                  RuleGroup group);
std::optional<common::DetectedTable> text_column_rule_grid(const std::vector<common::TextItem>& items, std::uint32_t page,
                                                   const std::vector<RuleLine>& horizontal,
                                                   const std::vector<RuleLine>& vertical);
std::vector<common::DetectedTable> recover_independent_grids(const std::vector<common::TextItem>& items, std::uint32_t page,
                                                     const std::vector<RuleLine>& horizontal);
std::optional<common::DetectedTable> refine_segment_grid_rows(const std::vector<common::TextItem>& items,
                                                      const std::vector<RuleLine>& stack, std::uint32_t page,
                                                      const common::DetectedTable& table);
// A stub label wrapped in a narrow column: its leader runs on to a line of
// dots alone, and the row's figures, centred on the label's lines, make a
// line without a label. Both join the row above when both lie below
// `header_rule`; with `max_drop_share` given, a line of figures only when
// it lies less than that share of the row's type size below the label
// (closer than a line pitch: a row whose first cell is a figure, a year,
// stands a full pitch below a group's label).
std::vector<TextRow> join_wrapped_stub_rows(const std::vector<TextRow>& rows, float header_rule,
                                           std::optional<float> max_drop_share);
// Header lines (above `header_rule`) less than `max_drop_share` of their
// size below the line above are lines of its row: a header whose long labels
// wrap sets its one-line labels centred between the wrapped lines, half a
// pitch from each, where header levels stand a full pitch apart or more.
// The row's entries keep their line order, each line left to right.
std::vector<TextRow> join_offset_header_lines(std::vector<TextRow> rows, float header_rule, float max_drop_share);
// A stub column of labels (leaders kept in it) beside columns of figures,
// the rows of `rows` above the stack's second rule its header levels.
std::optional<common::DetectedTable> stub_rule_table(const RuleGroup& stack, const std::vector<TextRow>& rows);
std::vector<RuleTableCandidate> text_anchor_rule_tables(const std::vector<common::TextItem>& items,
                                                        const std::vector<RuleLine>& horizontal,
                                                        const std::vector<RuleLine>& vertical,
                                                        const std::vector<common::PageLine>& segments, std::uint32_t page);

// `segments` may hold other pages' segments; only those of `page` count.
// Item indices of the tables refer to `items` as given.
std::vector<common::DetectedTable> detect_line_tables(const std::vector<common::TextItem>& items, const std::vector<common::PageLine>& segments,
                                              std::uint32_t page, bool text_anchor, bool segment_grids);

// Boxes of grids of many narrow columns, sorted by x0 then y0.
std::vector<Box> table_regions_from_rule_grids(const std::vector<common::PageLine>& segments,
                                               const std::vector<common::PageRect>& rects, std::uint32_t page);
// A plotted series has at least this many steps.
inline constexpr std::size_t kMinSeriesSteps = 6;
// Boxes of line charts: the plotted series of `page` with the axis, grid and
// frame rules drawn close around them, sorted by x0 then y0.
std::vector<Box> plot_regions(const std::vector<common::PageLine>& segments, std::uint32_t page);

}  // namespace folioscan::tables::detect_lines
