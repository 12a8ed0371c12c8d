// The page table cascade: the detectors run band by band in a fixed order
// (filled rectangles, ruling lines, rectangle-cluster hints, borderless text
// alignment through the vetting, column alignment), earlier ones taking items
// from later ones; then a ruling-line fallback for pages that draw their
// rules as thin rectangles, and a borderless retry over the whole of a split
// page that found nothing. After the last page, a table that runs on over
// pages holding nothing else is joined into its first page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folioscan/markdown/page_bands.h"
#include "folioscan/markdown/page_tables.h"
#include "folioscan/tables/detector_memo.h"

namespace folioscan::markdown {

struct PageCascadeInput {
  std::uint32_t page = 0;
  const std::vector<common::TextItem>& page_items;       // page-local order
  const std::vector<std::size_t>& page_globals;  // page-local -> global
  const PageBands& bands;
  const std::vector<PageBox>& chart_boxes;
  std::size_t column_count = 0;
  float base_size = 0;
  float text_extent = 1;
  const RunningEdgeKeys& edge_keys;
  const std::vector<common::PageRect>& page_rects;
  // The conversion's rectangle clusters, shared with the other steps.
  tables::detect_rects::RectClusterings* clusterings = nullptr;
  // Results of detector calls made on the same inputs before (the
  // document's table scan); none when null.
  tables::DetectorMemo* memo = nullptr;
  // The document's base when base_size is the page's own smaller body
  // (page_table_base_size); 0 otherwise.
  float document_base = 0;
};

// The column detector runs on bands with fewer rectangles and segments.
inline constexpr std::size_t kColumnTableMaxRects = 6, kColumnTableMaxSegments = 4;
// Thin rectangles (under 2 across, at least 10 long) act as rules when a
// page draws at least 10 of them.
inline constexpr float kThinRectMax = 2.0f, kThinRectMinLength = 10.0f;
inline constexpr std::size_t kMinThinRules = 10;
// Within a band three thin rectangles are enough: a table needs three rules.
inline constexpr std::size_t kMinBandThinRules = 3;

// The body size the detectors measure small print and body rows against.
// The document's base counts sizes from 9 points up; a page whose text below
// them carries kSmallBodyTextShare times the characters of the larger text
// is set that small (an 8- or 9-point body, TeX's 9 points being 8.97), and
// its most common such size is the base. Else `base`.
inline constexpr std::uint64_t kSmallBodyTextShare = 4;
float page_table_base_size(const std::vector<common::TextItem>& items, float base);

void run_page_table_cascade(const PageCascadeInput& in, ConsumedItems& consumed, PageTables& tables,
                            const std::optional<ChartSplit>& chart_split, const TableDetectorSet& detectors);

// Pieces of one column rule within this of each other across and along
// join into one rule.
inline constexpr float kColumnPieceSlack = 1.0f;
// Rules made of the page's thin rectangles, in rectangle order; the pieces
// of a column rule drawn a piece a row, each continuing the last, are one
// rule, in the slot of its first piece.
std::vector<LineSegment> thin_rect_segments(const std::vector<common::PageRect>& rects, std::uint32_t page);

// Two thin rules meet when their extents come within this of each other.
inline constexpr float kThinRuleJoin = 2.0f;
// Past this many rules they are not paired (bounded work): one part.
inline constexpr std::size_t kMaxThinRulesApart = 2000;
// The rules as the drawings they make: rules that cross, touch or continue
// one another are of one part. Parts in the order of their first rule.
std::vector<std::vector<LineSegment>> connected_thin_rules(const std::vector<LineSegment>& rules);
// The ruling-line tables of each part of the rules read with only the items
// within the part's bounds, item indices those of `items`; none overlap. A
// small ruled table on a page of prose holds too small a share of the
// page's text to be read with all of it, and a figure's frame drawn beside a
// table is no part of the table's grid.
std::vector<common::DetectedTable> thin_rule_tables_apart(const std::vector<common::TextItem>& items,
                                                          const std::vector<LineSegment>& rules, std::uint32_t page);

// The number of columns of a Markdown table: "|" count of its separator line
// minus one; 0 when the second line is no separator.
std::size_t table_column_count(const std::string& markdown);
// Joins each run of consecutive table-only pages whose one table has the
// same column count into the run's first page.
void join_continued_tables(PageTables& tables, const std::set<std::uint32_t>& table_only_pages);

}  // namespace folioscan::markdown
