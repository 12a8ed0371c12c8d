/*
 * Builds small pages from text lines plus table and image blocks, converts them to Markdown and
 * checks the order in which the pieces come out. Blocks are keyed by page number, and a larger y
 * stands higher on the page. The placement tests mostly go through render_with_blocks and compare
 * where each text is found in the output. The sort order of a page's blocks and the column count
 * of a table are checked directly on the functions that compute them.
 */
#include "folioscan/markdown/convert/block_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/markdown/convert/convert.h"
#include "lines.h"

namespace folioscan::testing {
namespace {

using markdown::PageBlocks;
using markdown::PlacedBlock;

markdown::MarkdownOptions placement_options() {
  markdown::MarkdownOptions o;
  o.base_font_size = 10;
  return o;
}

// `split` holds the pages to be treated as split into columns. The null last argument means that
// no structure roles take part, so the lines are judged by their layout alone.
std::string render_with_blocks(std::vector<TextLine> lines, const PageBlocks& tables, const PageBlocks& images,
                   markdown::MarkdownOptions o = placement_options(), const layout::PageSet& split = {}) {
  return markdown::convert::lines_to_markdown(std::move(lines), o, tables, images, {}, split, nullptr);
}

// Positions of the texts in `out`, each of which must be present.
std::vector<std::size_t> positions(const std::string& out, const std::vector<std::string>& texts) {
  std::vector<std::size_t> at;
  for (const auto& t : texts) {
    at.push_back(out.find(t));
    EXPECT_NE(at.back(), std::string::npos) << t << " in\n" << out;
  }
  return at;
}

void expect_in_order(const std::string& out, const std::vector<std::string>& texts) {
  const auto at = positions(out, texts);
  // A missing text has position npos, the largest value, so the check against the text after it
  // fails as well. A list of one text checks only that it is present.
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]) << texts[i - 1] << " / " << texts[i] << "\n" << out;
}

PlacedBlock block(std::string md, float y, float x = 72, std::optional<markdown::ChartSplit> split = {}) {
  return PlacedBlock{std::move(md), split, y, x, std::nullopt};
}

// The lines stand 200 apart, so blocks at 700, 500 and 300 each fall midway between two of them
// and have one possible place.
std::vector<TextLine> four_lines() {
  return {text_line(1, 800, "Line at eight hundred."), text_line(1, 600, "Line at six hundred."),
          text_line(1, 400, "Line at four hundred."), text_line(1, 200, "Line at two hundred.")};
}

TEST(BlockPlacement, BlocksStandBeforeTheFirstLineBelowThem) {
  // The second pass lists the lower table first: the place must come from y, not from the order in
  // the list.
  for (const bool reversed : {false, true}) {
    PageBlocks tables;
    tables[1] = reversed ? std::vector<PlacedBlock>{block("|T300|\n|---|", 300), block("|T700|\n|---|", 700)}
                         : std::vector<PlacedBlock>{block("|T700|\n|---|", 700), block("|T300|\n|---|", 300)};
    PageBlocks images;
    images[1] = {block("![Image: I500](image)", 500)};
    expect_in_order(render_with_blocks(four_lines(), tables, images),
                    {"eight hundred", "T700", "six hundred", "I500", "four hundred", "T300", "two hundred"});
  }
}

TEST(BlockPlacement, ATableStaysInItsColumn) {
  // Two columns of 24 lines; a table at the foot of the left column (below
  // every left line) is written after the left column, not inside the
  // right column where the y test alone would put it. A table in the right
  // column goes before the first right line below it. (Each line ends its
  // sentence: a table inside an unfinished one waits for its paragraph.)
  std::vector<TextLine> lines;
  // Both columns run from y 700 down to 700 - 12 * 23 = 424, so the left table at 300 lies below
  // every line of either column.
  for (int i = 0; i < 24; ++i)
    lines.push_back(text_line(1, 700.0f - 12.0f * static_cast<float>(i), "left line " + std::to_string(i) + " of the page text.", {}, 72));
  for (int i = 0; i < 24; ++i)
    lines.push_back(text_line(1, 700.0f - 12.0f * static_cast<float>(i), "right line " + std::to_string(i) + " of the page text.", {}, 320));
  PageBlocks tables;
  PlacedBlock left = block("|TL|\n|---|", 300);
  left.x = 80;
  PlacedBlock right = block("|TR|\n|---|", 550);
  right.x = 330;
  tables[1] = {left, right};
  expect_in_order(render_with_blocks(lines, tables, {}), {"left line 23", "TL", "right line 0", "right line 12", "TR", "right line 13"});
}

TEST(BlockPlacement, ChartSplitPageWritesTheLeftColumnFirst) {
  // The region spans x 50 to 550 and y 300 to 500, with the split at x 300. The table at x 350 is
  // on the right side, and its y of 600 puts it ahead of the right line at 580.
  const markdown::ChartSplit split{markdown::PageBox{50, 300, 550, 500}, 300};
  PageBlocks tables;
  tables[1] = {block("|Right|\n|---|", 600, 350, split)};
  std::vector<TextLine> lines = {text_line(1, 620, "Left column line.", Style{}, 50),
                                 text_line(1, 580, "Right column line.", Style{}, 350)};
  expect_in_order(render_with_blocks(lines, tables, {}, placement_options(), {1}), {"Left column", "|Right|", "Right column"});
}

TEST(BlockPlacement, EqualPositionsKeepListOrder) {
  const markdown::ChartSplit split{markdown::PageBox{50, 300, 550, 500}, 300};
  PageBlocks tables;
  tables[1] = {block("a", 600, 350, split), block("b", 600, 350, split)};
  PageBlocks images;
  images[1] = {block("i", 600, 350, split)};
  // All three blocks share one position, so only the order of input can separate them: tables in
  // list order, then images.
  const auto entries = markdown::convert::page_block_entries(1, tables, images);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].block->markdown, "a");
  EXPECT_EQ(entries[1].block->markdown, "b");
  EXPECT_EQ(entries[2].block->markdown, "i");
  // Above the region before beside it before below it.
  tables[1] = {block("below", 100, 60, split), block("beside", 400, 60, split), block("above", 700, 400, split),
               block("above-left", 650, 60, split)};
  // With the region at y 300 to 500, 650 and 700 are above it, 400 beside it and 100 below. Above
  // it the left side goes first, so "above-left" at 650 precedes "above" at 700 although it stands
  // lower.
  const auto ordered = markdown::convert::page_block_entries(1, tables, {});
  std::vector<std::string> names;
  for (const auto& e : ordered) names.push_back(e.block->markdown);
  EXPECT_EQ(names, (std::vector<std::string>{"above-left", "above", "beside", "below"}));
}

TEST(BlockPlacement, PagesWithOnlyBlocks) {
  auto o = placement_options();
  o.page_markers = true;
  PageBlocks tables;
  tables[2] = {block("|Only|\n|---|", 500)};
  const std::string out = render_with_blocks({text_line(1, 700, "Page one text."), text_line(3, 700, "Page three text.")}, tables, {}, o);
  expect_in_order(out, {"<!-- Page 1 -->", "Page one text.", "|Only|", "<!-- Page 3 -->", "Page three text."});
  // A page that has blocks but no lines still writes them between its neighbours, yet gets no page
  // marker of its own.
  EXPECT_EQ(out.find("<!-- Page 2 -->"), std::string::npos);

  // No lines at all: every page's blocks in page order.
  PageBlocks more;
  // Page 5 is filled in before page 2 so that the output order cannot simply follow the order of
  // insertion.
  more[5] = {block("|Five|\n|---|", 500)};
  more[2] = {block("|Two|\n|---|", 500)};
  expect_in_order(render_with_blocks({}, more, {}), {"|Two|", "|Five|"});
  EXPECT_EQ(render_with_blocks({}, {}, {}), "");
}

TEST(BlockPlacement, TableColumnCount) {
  // The separator row must be the second line and must contain pipes; a single line, a separator
  // on the third line, or bare dashes all count as 0 columns.
  EXPECT_EQ(markdown::table_column_count("| a | b |\n|---|---|\n| 1 | 2 |"), 2u);
  EXPECT_EQ(markdown::table_column_count("one line only"), 0u);
  EXPECT_EQ(markdown::table_column_count("a\nb\n|---|"), 0u);
  EXPECT_EQ(markdown::table_column_count("a\n---"), 0u);
}

}  // namespace
}  // namespace folioscan::testing
