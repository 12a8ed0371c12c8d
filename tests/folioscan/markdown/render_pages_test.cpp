// The page driver over built items: empty input, items without a usable
// position, image placeholders and links, and a page split from rectangle
// panels whose gutter item is written once.
#include <gtest/gtest.h>

#include <limits>

#include "driver_items.h"
#include "folioscan/markdown/page_line_layout.h"
#include "folioscan/markdown/render_pages.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::markdown {
namespace {

using testing::text_at;

using ::folioscan::testing::kNaN;

// Counts overlapping occurrences too, since the search resumes one character past the start of the
// last match. An empty word would count size() + 1 times.
std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Pins the base font size, so that no test here depends on its default; every other option keeps
// its default.
MarkdownOptions plain_options() {
  MarkdownOptions o;
  o.base_font_size = 10;
  return o;
}

// Lines step down by 12 from `top`: paragraph(72, 700, 5, "line") puts them at 700, 688, 676, 664
// and 652. Each starts with the tag and its index, so a test can count a single line.
std::vector<common::TextItem> paragraph(float x, float top, std::size_t lines, const std::string& tag) {
  std::vector<common::TextItem> items;
  for (std::size_t i = 0; i < lines; ++i)
    items.push_back(text_at(tag + std::to_string(i) + " words of running text here", x, top - 12.0f * i));
  return items;
}

TEST(RenderPagesTest, NoItemsGiveNothing) {
  // The result is truly empty even with a rectangle and a line on the page, without the lone
  // newline that postprocess_markdown gives for empty text.
  EXPECT_EQ(render_pages({}, plain_options(), {{0, 0, 10, 10, 1}}, {{0, 0, 100, 0, 1}}, {}), "");
}

TEST(RenderPagesTest, ItemsWithoutAUsablePositionStayInTheText) {
  auto items = paragraph(72, 700, 5, "line");
  // 640 and 628 carry on the paragraph's step of 12 below its last line at 652, so only the NaN
  // values set these two items apart.
  common::TextItem no_size = text_at("sizeless", 72, 640);
  no_size.font_size = kNaN;
  common::TextItem no_x = text_at("nowhere", kNaN, 628);
  items.push_back(no_size);
  items.push_back(no_x);
  const std::string md = render_items(items, plain_options(), {});
  EXPECT_EQ(count_of(md, "line0"), 1u) << md;
  EXPECT_EQ(count_of(md, "sizeless"), 1u) << md;
  EXPECT_EQ(count_of(md, "nowhere"), 1u) << md;
}

TEST(RenderPagesTest, ImagesBecomePlaceholdersOnRequestAndLinksNeverShow) {
  auto items = paragraph(72, 700, 3, "text");
  common::TextItem image = text_at("[Image: fig1]", 72, 500);
  image.kind = common::TextItemKind::Image;
  // Without a closing bracket no name can be cut out, so the whole text is expected inside the
  // placeholder.
  common::TextItem odd = text_at("[Image: unclosed", 72, 400);
  odd.kind = common::TextItemKind::Image;
  common::TextItem link = text_at("https://example.org", 72, 300);
  link.kind = common::TextItemKind::Link;
  items.push_back(image);
  items.push_back(odd);
  items.push_back(link);
  auto options = plain_options();
  EXPECT_EQ(count_of(render_items(items, options, {}), "Image"), 0u);
  options.emit_image_placeholders = true;
  const std::string md = render_items(items, options, {});
  EXPECT_EQ(count_of(md, "![Image: fig1](image)"), 1u) << md;
  EXPECT_EQ(count_of(md, "![Image: [Image: unclosed](image)"), 1u) << md;
  EXPECT_EQ(count_of(md, "example.org"), 0u) << md;
}

TEST(RenderPagesTest, EveryItemOfASplitPageLandsInOneRange) {
  // The ranges share the edge 257.5, which belongs to the right one. Positions outside both go to
  // the nearer end, and NaN goes to the last range.
  const std::vector<ColumnRange> ranges{{50, 257.5f}, {257.5f, 500}};
  EXPECT_EQ(range_of_item(ranges, 256.0f), 0u);
  EXPECT_EQ(range_of_item(ranges, 257.5f), 1u);
  EXPECT_EQ(range_of_item(ranges, 259.0f), 1u);
  EXPECT_EQ(range_of_item(ranges, 10.0f), 0u);
  EXPECT_EQ(range_of_item(ranges, 900.0f), 1u);
  EXPECT_EQ(range_of_item(ranges, kNaN), 1u);
}

// Six panels of 30 small boxes, three rows facing each other across the
// text: the page is split between the panels.
std::vector<common::PageRect> panels() {
  // The left panels span x 50 to 115 and the right ones start at 400, so the middle of the gap is
  // 257.5. The lowest row starts at y 300, above the text.
  std::vector<common::PageRect> rects;
  for (int row = 0; row < 3; ++row)
    for (const float left : {50.0f, 400.0f})
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
          rects.push_back({left + 11.0f * i, 300.0f + 100.0f * row + 11.0f * j, 10, 10, 1});
  return rects;
}

TEST(RenderPagesTest, AnItemAtTheGutterOfASplitPageIsWrittenOnce) {
  std::vector<common::TextItem> items = paragraph(60, 250, 8, "left");
  for (auto& it : paragraph(300, 250, 8, "right")) items.push_back(it);
  // One unit left of the gap's middle and one line step below the last lines at 166, where both
  // sides could claim it or neither.
  items.push_back(text_at("GUTTERWORD", 256.5f, 154));
  const std::string md = render_items(items, plain_options(), panels());
  EXPECT_EQ(count_of(md, "GUTTERWORD"), 1u) << md;
  EXPECT_EQ(count_of(md, "left3 "), 1u) << md;
  EXPECT_EQ(count_of(md, "right3 "), 1u) << md;
}

}  // namespace
}  // namespace folioscan::markdown
