// The table-presence scan and the page cascade through one detector memo:
// the scan finds the table pages, keeps its detector results, and the render
// of each page takes the results of the calls it makes on the same inputs and
// gives the very Markdown it gives without the memo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/intake/page_table_scan.h"
#include "folioscan/markdown/page_orderings.h"
#include "folioscan/markdown/render_pages.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::intake {
namespace {

using common::PageLine;
using common::TextItem;

TextItem word_at(std::string text, float x, float y, std::uint32_t page) {
  const float w = 5.0f * static_cast<float>(text.size());
  TextItem it = folioscan::testing::test_item(std::move(text), x, y, w, 10);
  it.page = page;
  return it;
}

// Page 1: a grid ruled both ways, four rows of three cells. Page 2: the same
// cells in aligned columns with no rules. Page 3: prose.
struct Document {
  std::vector<TextItem> items;
  std::vector<PageLine> lines;
};

Document three_pages() {
  Document d;
  const char* heads[] = {"Part", "Count", "Price"};
  for (std::uint32_t page : {1u, 2u}) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) {
        const std::string text = r == 0 ? heads[c] : std::string(heads[c]).substr(0, 2) + std::to_string(r * 17 + c);
        d.items.push_back(word_at(text, 80.0f + 100.0f * c, 686.0f - 20.0f * r, page));
      }
  }
  for (int r = 0; r <= 4; ++r) d.lines.push_back({72, 700.0f - 20.0f * r, 372, 700.0f - 20.0f * r, 1});
  for (int c = 0; c <= 3; ++c) d.lines.push_back({72.0f + 100.0f * c, 620, 72.0f + 100.0f * c, 700, 1});
  for (int r = 0; r < 12; ++r)
    d.items.push_back(word_at("line " + std::to_string(r) + " of a paragraph that runs on as plain prose does", 72,
                              700.0f - 12.0f * r, 3));
  return d;
}

std::vector<TextItem> of_page(const std::vector<TextItem>& items, std::uint32_t page) {
  std::vector<TextItem> out;
  for (const auto& it : items)
    if (it.page == page) out.push_back(it);
  return out;
}

std::vector<PageLine> of_page(const std::vector<PageLine>& lines, std::uint32_t page) {
  std::vector<PageLine> out;
  for (const auto& l : lines)
    if (l.page == page) out.push_back(l);
  return out;
}

TEST(PageTableScanTest, TheRenderTakesTheScansResultsAndWritesTheSameMarkdown) {
  const Document d = three_pages();
  const markdown::ChartRegions no_figures;
  tables::DetectorMemo memo;
  const auto found = table_pages({d.items, {}, d.lines, no_figures, 10, &memo}, distinct_item_pages(d.items));
  EXPECT_EQ(found, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_GT(memo.kept_calls(), 0u);

  markdown::MarkdownOptions options;
  options.base_font_size = 10;
  for (std::uint32_t page : {1u, 2u, 3u}) {
    SCOPED_TRACE(page);
    markdown::RenderContext plain;
    plain.last_page = 3;
    markdown::RenderContext remembered = plain;
    remembered.detector_memo = &memo;
    const auto items = of_page(d.items, page);
    const auto lines = of_page(d.lines, page);
    const std::string without = markdown::render_pages(items, options, {}, lines, plain);
    EXPECT_TRUE(memo.holds_page(page));
    const std::string with = markdown::render_pages(items, options, {}, lines, remembered);
    EXPECT_EQ(with, without);
    if (page != 3) {
      EXPECT_NE(with.find("|Part|Count|Price|"), std::string::npos) << with;
    }
    // Every call the scan made, the cascade made again on the same band.
    EXPECT_FALSE(memo.holds_page(page));
  }
}

// A result kept for the cascade's very call stands in for the detector; one
// bit of difference in the items and the detector runs.
TEST(PageTableScanTest, AKeptResultServesOnlyTheCallOnTheSameBits) {
  const auto prose = of_page(three_pages().items, 3);
  auto fake = [] {
    return std::vector<common::DetectedTable>{
        tables::new_detected_table({72, 172}, {700, 688}, {{"Kept", "Table"}, {"Row", "One"}}, {0, 1})};
  };
  markdown::MarkdownOptions options;
  options.base_font_size = 10;
  auto moved = prose;
  moved[4].x += 0.0001f;
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same);
    const auto& rendered = same ? prose : moved;
    tables::DetectorMemo memo;
    const float extent = markdown::items_horizontal_extent(prose);
    memo.keep(3, prose.size(), tables::heuristic_call_fingerprint(prose, 10, false, extent), fake());
    markdown::RenderContext context;
    context.detector_memo = &memo;
    const std::string md = markdown::render_pages(rendered, options, {}, {}, context);
    EXPECT_EQ(md.find("|Kept|Table|") != std::string::npos, same) << md;
    EXPECT_EQ(memo.holds_page(3), !same);
  }
}

}  // namespace
}  // namespace folioscan::intake
