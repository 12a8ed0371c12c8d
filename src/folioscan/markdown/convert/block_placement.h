// Tables and image placeholders among a page's lines: a page's blocks are
// listed in position order, each goes before the first line it stands above,
// and the ones no line claimed are written when the page is left. Every
// block is written exactly once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/placed_block.h"

namespace folioscan::markdown::convert {

enum class BlockKind : std::uint8_t { Table = 0, Image = 1 };

struct BlockEntry {
  std::size_t index = 0;  // position in its page's list of that kind
  BlockKind kind = BlockKind::Table;
  const PlacedBlock* block = nullptr;
  // On a page of columns, the index (in the document's lines) of the line
  // the block goes before; the y test decides where this is unset.
  std::optional<std::size_t> before_line;
};

using BlockLists = std::map<std::uint32_t, std::vector<BlockEntry>>;

// (page, index) pairs already written, one set per kind.
struct EmittedBlocks {
  std::set<std::pair<std::uint32_t, std::size_t>> tables;
  std::set<std::pair<std::uint32_t, std::size_t>> images;

  bool contains(std::uint32_t page, const BlockEntry& e) const;
  void insert(std::uint32_t page, const BlockEntry& e);
};

// Chart-split pages order blocks above, beside and below their chart region,
// the left column before the right, then from the top; other pages keep
// tables before images in list order.
bool compare_blocks_by_position(const BlockEntry& a, const BlockEntry& b);
std::vector<BlockEntry> page_block_entries(std::uint32_t page, const PageBlocks& tables, const PageBlocks& images);
// The same, with each block outside a chart split anchored in its column
// when the page's lines run in columns.
std::vector<BlockEntry> page_block_entries(std::uint32_t page, const PageBlocks& tables, const PageBlocks& images,
                                           const std::vector<layout::TextLine>& lines);
// The pages with blocks of either kind, ascending.
std::vector<std::uint32_t> block_pages(const PageBlocks& tables, const PageBlocks& images);

bool block_goes_before(const PlacedBlock& block, const layout::TextLine& line);
// The entry's anchor when it has one, else the block's own test; `index` is
// the line's index in the document's lines.
bool block_goes_before(const BlockEntry& entry, const layout::TextLine& line, std::size_t index);

// A block's place on a page read column by column: before the first line
// of its own column (or across the columns) that it stands above, or before
// the first line of a later column once its own column has been read; none
// when no line claims it. Ignores pages of fewer than two columns.
std::optional<std::size_t> anchor_in_columns(const PlacedBlock& block,
                                             const std::vector<layout::ColumnSpan>& columns,
                                             const std::vector<layout::TextLine>& lines,
                                             std::size_t first, std::size_t last);

// Writes the page's blocks not yet written, closing an open paragraph first.
void emit_page_blocks(std::uint32_t page, const BlockLists& lists, EmittedBlocks& emitted, std::string& out,
                      bool& paragraph_open);

}  // namespace folioscan::markdown::convert

namespace folioscan::markdown {

// The column count of a rendered Markdown table: the "|" characters of its
// separator line (the second line, holding "---") less one; 0 without one.
std::size_t table_column_count(std::string_view markdown);

}  // namespace folioscan::markdown
