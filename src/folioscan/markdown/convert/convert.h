// Line and paragraph conversion, the last stage of Markdown generation: the
// document's laid-out lines, with the tables and image placeholders the page
// driver found, become one Markdown text of paragraphs, headings, list items,
// quotes, captions and fenced code, with every block at its place among the
// lines. The text then goes through post-processing.
#pragma once

#include <string>
#include <vector>

#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/markdown_types.h"
#include "folioscan/markdown/placed_block.h"
#include "folioscan/markdown/struct_type.h"

namespace folioscan::markdown::convert {

using layout::TextLine;

// Lines of a split page more than this far apart horizontally start a new
// paragraph (the next column).
inline constexpr float kColumnJump = 50.0f;

struct PageEdges;

// `split_pages` are the pages the driver split into columns; `struct_roles`
// may be null; `drawn` the shapes each page draws (drawn_shapes_by_page),
// which tell a picture's label. Empty lines and no blocks give "" without
// post-processing. With `edges`, the lines' first and last paragraphs are
// reported there and the last one's end is marked in the text
// (page_edges.h).
std::string lines_to_markdown(std::vector<TextLine> lines, const MarkdownOptions& options,
                              const PageBlocks& table_blocks, const PageBlocks& image_blocks,
                              const ChartRegions& chart_regions, const layout::PageSet& split_pages,
                              const StructRoles* struct_roles, const PageBoxMap& drawn = {},
                              PageEdges* edges = nullptr);

// The dot-leader continuation: a line of only dots continues the leader that
// ends the last written line. Returns false (and leaves `out` alone) when the
// last line ends in no leader.
bool continue_dot_leader(std::string& out, std::string_view dot_line);

}  // namespace folioscan::markdown::convert
