/*
 * Places a page's tables and images among its text lines and writes them out. page_block_entries
 * lists a page's blocks in position order, and its longer overload also anchors them to line
 * indices when two or more columns are detected. block_goes_before then weighs an entry against a
 * line: an anchor decides by index, a chart split by zone and side, and otherwise the larger y
 * comes first, since y grows upward. emit_page_blocks skips what EmittedBlocks already holds, so
 * one such record has to be carried through the whole document.
 */
#include "folioscan/markdown/convert/block_placement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/markdown/chart_regions.h"

namespace folioscan::markdown::convert {
namespace {

// A point within this many units of a chart region's vertical range stands
// beside it.
constexpr float kRegionSlack = 8.0f;

// Sort key of a point around a chart region: cls is compared first, and right only between points
// of equal cls.
struct Position {
  int cls = 0;  // 0 above the region, 1 beside it, 2 below
  bool right = false;
};

// The region's corners may come in either y order. With a region from y 100 to 300, y 309 is
// above, 308 and 92 are beside, and 91 is below. Points beside the region get right = false
// whatever their x, so the side never orders them.
Position classify_point(float y, float x, const ChartSplit& split) {
  const float bottom = std::min(split.region.y0, split.region.y1);
  const float top = std::max(split.region.y0, split.region.y1);
  if (y > top + kRegionSlack) return {0, x >= split.split_x};
  if (y < bottom - kRegionSlack) return {2, x >= split.split_x};
  if (bottom - kRegionSlack <= y && y <= top + kRegionSlack) return {1, false};
  return {1, false};  // NaN y: beside, where nothing orders it further
}

// A line overlapping this many columns by more than the share of a column's
// width or the points below runs across them.
constexpr float kColumnOverlapShare = 0.1f;
// Either limit is enough, so the smaller one decides: a column 100 wide is entered beyond 10
// points, one 300 wide beyond 20 rather than 30.
constexpr float kColumnOverlapPoints = 20.0f;
constexpr std::ptrdiff_t kAcrossColumns = -1;

// The column an x range lies in, or kAcrossColumns.
std::ptrdiff_t range_column(float lo, float hi, const std::vector<layout::ColumnSpan>& columns) {
  std::size_t overlapping = 0, best = 0;
  // Starting below zero lets the first column win even with no overlap, so a range outside all
  // columns yields column 0. Ties stay with the earlier column.
  float best_overlap = -1;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const float o = std::fmax(0.0f, std::fmin(hi, columns[c].second) - std::fmax(lo, columns[c].first));
    const float width = columns[c].second - columns[c].first;
    if (o > kColumnOverlapShare * width || o > kColumnOverlapPoints) ++overlapping;
    if (o > best_overlap) {
      best_overlap = o;
      best = c;
    }
  }
  return overlapping >= 2 ? kAcrossColumns : static_cast<std::ptrdiff_t>(best);
}

// A line without items has no x range and counts as running across the columns.
std::ptrdiff_t line_column(const layout::TextLine& line,
                           const std::vector<layout::ColumnSpan>& columns) {
  if (line.items.empty()) return kAcrossColumns;
  float lo = line.items.front().x, hi = lo;
  for (const auto& it : line.items) {
    lo = std::fmin(lo, it.x);
    hi = std::fmax(hi, it.x + extractor::effective_item_width(it));
  }
  return range_column(lo, hi, columns);
}

// Only right edges are tested, so an x between two columns, or exactly on a right edge, falls to
// the later one. A NaN x fails each test and lands in the last column. The list must not be empty,
// or size() - 1 wraps around.
std::size_t point_column(float x, const std::vector<layout::ColumnSpan>& columns) {
  for (std::size_t c = 0; c + 1 < columns.size(); ++c)
    if (x < columns[c].second) return c;
  return columns.size() - 1;
}

bool kind_index_before(const BlockEntry& a, const BlockEntry& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.index < b.index;
}

}  // namespace

// Indices count separately for each kind, so table 0 and image 0 of one page are different blocks
// and need separate sets.
bool EmittedBlocks::contains(std::uint32_t page, const BlockEntry& e) const {
  const auto& set = e.kind == BlockKind::Table ? tables : images;
  return set.count({page, e.index}) != 0;
}

void EmittedBlocks::insert(std::uint32_t page, const BlockEntry& e) {
  (e.kind == BlockKind::Table ? tables : images).insert({page, e.index});
}

// The position order applies only when both blocks carry a chart split, each classified against
// its own. A positive total_compare on y puts the higher block first; a full tie falls back to
// kind, then index.
bool compare_blocks_by_position(const BlockEntry& a, const BlockEntry& b) {
  const auto& sa = a.block->chart_split;
  const auto& sb = b.block->chart_split;
  if (sa && sb) {
    const Position pa = classify_point(a.block->y, a.block->x, *sa);
    const Position pb = classify_point(b.block->y, b.block->x, *sb);
    if (pa.cls != pb.cls) return pa.cls < pb.cls;
    if (pa.right != pb.right) return !pa.right;
    if (const int c = common::total_compare(a.block->y, b.block->y); c != 0) return c > 0;
    if (const int c = common::total_compare(a.block->x, b.block->x); c != 0) return c < 0;
  }
  return kind_index_before(a, b);
}

// The entries point into the two block collections, which must outlive them and keep their lists
// unchanged.
std::vector<BlockEntry> page_block_entries(std::uint32_t page, const PageBlocks& tables, const PageBlocks& images) {
  std::vector<BlockEntry> entries;
  const auto add = [&](const PageBlocks& blocks, BlockKind kind) {
    const auto it = blocks.find(page);
    if (it == blocks.end()) return;
    for (std::size_t i = 0; i < it->second.size(); ++i) entries.push_back(BlockEntry{i, kind, &it->second[i], std::nullopt});
  };
  add(tables, BlockKind::Table);
  add(images, BlockKind::Image);
  common::stable_sort(entries, compare_blocks_by_position);
  return entries;
}

std::vector<BlockEntry> page_block_entries(std::uint32_t page, const PageBlocks& tables, const PageBlocks& images,
                                           const std::vector<layout::TextLine>& lines) {
  auto entries = page_block_entries(page, tables, images);
  // first and last become the half-open span of this page's lines; with no line on the page, first
  // stays at or above last and the entries go back without anchors.
  std::size_t first = lines.size(), last = 0;
  std::vector<const common::TextItem*> items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].page != page) continue;
    first = std::min(first, i);
    last = i + 1;
    for (const auto& it : lines[i].items) items.push_back(&it);
  }
  if (first >= last) return entries;
  const auto columns = layout::detect_layout_columns(items, page, false);
  if (columns.size() < 2) return entries;
  // Anchors are set after sorting and leave the entry order as it is. Blocks with a chart split
  // get none, because an anchor would override their zone test in block_goes_before.
  for (auto& e : entries)
    if (!e.block->chart_split) e.before_line = anchor_in_columns(*e.block, columns, lines, first, last);
  return entries;
}

// Walks the page's lines in reading order. For a block at y 500 in column 0, with that column's
// lines at 700, 600 and 400, the anchor is the line at 400. Were the block at y 300, it would be
// the first line of column 1.
std::optional<std::size_t> anchor_in_columns(const PlacedBlock& block,
                                             const std::vector<layout::ColumnSpan>& columns,
                                             const std::vector<layout::TextLine>& lines,
                                             std::size_t first, std::size_t last) {
  if (columns.size() < 2) return std::nullopt;
  // A block reaching into a second column stands across them: the y test
  // places it.
  if (block.x_end && range_column(block.x, std::fmax(block.x, *block.x_end), columns) == kAcrossColumns)
    return std::nullopt;
  const auto own = static_cast<std::ptrdiff_t>(point_column(block.x, columns));
  bool own_seen = false;
  for (std::size_t i = first; i < last && i < lines.size(); ++i) {
    const auto c = line_column(lines[i], columns);
    if (c == own || c == kAcrossColumns) {
      if (block.y > lines[i].y) return i;
      // Lines across the columns can claim the block but do not mark its column as read; otherwise
      // a full-width title would let the next later-column line take the block too early.
      own_seen = own_seen || c == own;
    } else if (c > own && own_seen) {
      return i;
    }
  }
  return std::nullopt;
}

std::vector<std::uint32_t> block_pages(const PageBlocks& tables, const PageBlocks& images) {
  std::vector<std::uint32_t> pages;
  for (const auto& [p, _] : tables) pages.push_back(p);
  for (const auto& [p, _] : images) pages.push_back(p);
  // A page with both tables and images is collected twice; sorting puts the duplicates side by
  // side, as unique requires.
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

bool block_goes_before(const PlacedBlock& block, const layout::TextLine& line) {
  if (!block.chart_split) return block.y > line.y;
  const ChartSplit& split = *block.chart_split;
  const Position pb = classify_point(block.y, block.x, split);
  Position pl;
  const std::vector<PageBox> region{split.region};
  const bool attached = std::any_of(line.items.begin(), line.items.end(),
                                    [&](const auto& it) { return item_attached_to_box(it, region); });
  // A line with an item attached to the chart region counts as beside it even where its own y
  // would put it above or below.
  if (attached) {
    pl = {1, false};
  } else {
    pl = classify_point(line.y, line.items.empty() ? 0.0f : line.items.front().x, split);
  }
  if (pb.cls != pl.cls) return pb.cls < pl.cls;
  // Within one zone the left side is read first, so a left block precedes a right line whatever
  // their y values.
  if (pl.right != pb.right) return pl.right && !pb.right;
  return block.y > line.y;
}

// The test holds from the anchor line onward, not only at it, so a block is still claimed if the
// anchor line itself was never asked about.
bool block_goes_before(const BlockEntry& entry, const layout::TextLine& line, std::size_t index) {
  if (entry.before_line) return index >= *entry.before_line;
  return block_goes_before(*entry.block, line);
}

// Each block gets a newline on both sides, which leaves an empty line between two consecutive
// blocks. The open paragraph is closed only when a block is really written, so a page whose blocks
// are all out leaves the text and the flag untouched.
void emit_page_blocks(std::uint32_t page, const BlockLists& lists, EmittedBlocks& emitted, std::string& out,
                      bool& paragraph_open) {
  const auto it = lists.find(page);
  if (it == lists.end()) return;
  for (const auto& e : it->second) {
    if (emitted.contains(page, e)) continue;
    if (paragraph_open) {
      out += "\n\n";
      paragraph_open = false;
    }
    out += '\n';
    out += e.block->markdown;
    out += '\n';
    emitted.insert(page, e);
  }
}

}  // namespace folioscan::markdown::convert

namespace folioscan::markdown {

// A separator line "|---|---|" has three bars and gives 2. The check for zero bars keeps the
// unsigned subtraction from wrapping when the second line is a plain "---".
std::size_t table_column_count(std::string_view markdown) {
  const auto first_end = markdown.find('\n');
  if (first_end == std::string_view::npos) return 0;
  std::string_view second = markdown.substr(first_end + 1);
  second = second.substr(0, second.find('\n'));
  if (second.find("---") == std::string_view::npos) return 0;
  const auto bars = static_cast<std::size_t>(std::count(second.begin(), second.end(), '|'));
  return bars == 0 ? 0 : bars - 1;
}

}  // namespace folioscan::markdown
