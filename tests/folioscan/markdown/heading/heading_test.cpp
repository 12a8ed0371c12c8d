// Line measures, heading size tiers and the level a size earns.
#include <gtest/gtest.h>

#include <limits>

#include "folioscan/markdown/heading/heading.h"
#include "folioscan/markdown/markdown_lines.h"

namespace folioscan::markdown {
namespace {

using testing::ItemSpec;
using testing::make_line;
using testing::text_line;

TEST(HeadingMeasures, DominantSizeAndFont) {
  EXPECT_EQ(heading::line_dominant_size(make_line({}, 700)), std::nullopt);
  // Equal weight at 10 and 12: the larger size wins.
  EXPECT_EQ(heading::line_dominant_size(make_line({{"abcd", 72, 10}, {"wxyz", 120, 12}}, 700)), 12.0f);
  EXPECT_EQ(heading::line_dominant_size(make_line({{"abcde", 72, 10}, {"wxyz", 120, 12}}, 700)), 10.0f);
  // Blank items weigh 1; sizes keep one decimal.
  EXPECT_EQ(heading::line_dominant_size(make_line({{"  ", 72, 10.26f}}, 700)), 10.3f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(heading::line_dominant_size(make_line({{"abc", 72, nan}}, 700)), 0.0f);

  EXPECT_EQ(heading::line_dominant_font(make_line({{"abc", 72, 10, false, "Times"}, {"xyz", 90, 10, false, "Arial"}}, 700)),
            "Arial");
  EXPECT_EQ(heading::line_dominant_font(make_line({{"abcd", 72, 10, false, "Times"}, {"xyz", 90, 10, false, "Arial"}}, 700)),
            "Times");
}

TEST(HeadingMeasures, MostlyBold) {
  EXPECT_TRUE(analysis::line_is_bold(make_line({{"abcde", 72, 10, true}, {"fghij", 120}}, 700)));
  EXPECT_FALSE(analysis::line_is_bold(make_line({{"abcd", 72, 10, true}, {"fghij", 120}}, 700)));
  EXPECT_FALSE(analysis::line_is_bold(make_line({{"   ", 72, 10, true}}, 700)));
  EXPECT_FALSE(analysis::line_is_bold(make_line({}, 700)));
}

std::vector<layout::TextLine> lines_at(const std::vector<float>& sizes, bool bold = false) {
  std::vector<layout::TextLine> lines;
  float y = 700;
  for (float s : sizes) lines.push_back(make_line({ItemSpec{"Heading text", 72, s, bold}}, y -= 20));
  return lines;
}

TEST(HeadingTiers, DistinctLargeSizesLargestFirst) {
  using V = std::vector<float>;
  EXPECT_EQ(analysis::heading_size_tiers(lines_at({14.0f, 14.3f}), 10), V({14.3f}));
  EXPECT_EQ(analysis::heading_size_tiers(lines_at({14.0f, 14.5f}), 10), V({14.5f, 14.0f}));
  EXPECT_EQ(analysis::heading_size_tiers(lines_at({12, 24, 16, 20, 14, 10}), 10), V({24, 20, 16, 14}));
  // Without large sizes, bold lines from 1.05 x base are the tiers.
  EXPECT_EQ(analysis::heading_size_tiers(lines_at({10.5f, 10}, true), 10), V({10.5f}));
  EXPECT_EQ(analysis::heading_size_tiers(lines_at({10.5f}), 10), V());
  // A line without letters is no heading.
  auto digits = lines_at({20});
  digits[0].items[0].text = "2024";
  EXPECT_EQ(analysis::heading_size_tiers(digits, 10), V());
  EXPECT_EQ(analysis::heading_size_tiers({}, 10), V());
}

TEST(HeadingTiers, LevelForSize) {
  struct Case {
    float size;
    std::vector<float> tiers;
    bool bold;
    std::optional<std::uint32_t> level;
  };
  const std::vector<float> four = {24, 20, 16, 14};
  const Case cases[] = {
      {24, four, false, 1u},           {16.3f, four, false, 3u},       {13, four, false, std::nullopt},
      {18, four, false, 4u},           {20, {}, false, 1u},            {15, {}, false, 2u},
      {12.5f, {}, false, 3u},          {12.1f, {}, false, 4u},         {11.9f, {}, false, std::nullopt},
      {10.5f, {10.5f}, true, 1u},      {10.5f, {10.5f}, false, std::nullopt},
      {10.5f, {}, true, std::nullopt}, {18, {16}, false, 2u},
      {std::numeric_limits<float>::quiet_NaN(), {}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(analysis::heading_level_for_size(c.size, 10, c.tiers, c.bold), c.level) << c.size;
  }
}

common::TextItem sized_item(const std::string& text, float size, std::uint32_t page, bool bold = false) {
  common::TextItem it;
  it.text = text;
  it.font_size = size;
  it.page = page;
  it.bold = bold;
  return it;
}

TEST(HeadingTiers, DocumentTiersAreTheLargestSizeAndSizesOfTwoPages) {
  using V = std::vector<float>;
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<common::TextItem> items = {
      sized_item("Title of the paper", 20, 1),  // once, but the largest
      sized_item("Cover words", 18, 1),         sized_item("More cover words", 18, 1),  // one page only
      sized_item("1 Introduction", 14.4f, 1),   sized_item("2 Methods", 14.2f, 2),
      sized_item("2.1 Samples", 12, 2),         sized_item("3.1 Tests", 12, 3),
      sized_item("T", 30, 2),                   // a drop cap
      sized_item("Body text", 10, 2),           sized_item("Odd", inf, 2),
      sized_item("Appendix", 16, 4),            // one page only
  };
  EXPECT_EQ(analysis::document_heading_tiers(items, 10), V({20, 14.4f, 12}));
  // Without large sizes the bold ones count, by the same rule.
  const std::vector<common::TextItem> bold = {sized_item("Part one", 10.6f, 1, true),
                                                 sized_item("Part two", 10.6f, 2, true), sized_item("Plain", 10.6f, 3)};
  EXPECT_EQ(analysis::document_heading_tiers(bold, 10), V({10.6f}));
  EXPECT_EQ(analysis::document_heading_tiers({}, 10), V());
  // Seven recurring sizes: six tiers.
  std::vector<common::TextItem> many;
  for (int k = 0; k < 7; ++k)
    for (std::uint32_t page = 1; page <= 2; ++page) many.push_back(sized_item("Heading", 30.0f - 2.0f * k, page));
  EXPECT_EQ(analysis::document_heading_tiers(many, 10), V({30, 28, 26, 24, 22, 20}));
}

TEST(HeadingTiers, APageTakesTheDocumentTiersAndKeepsItsOwnSizes) {
  using V = std::vector<float>;
  const V document = {20, 14.4f, 12};
  // The sections of a later page keep the level they have under the title.
  EXPECT_EQ(analysis::page_tiers_in_document({14.4f, 12}, document, 10), document);
  EXPECT_EQ(analysis::heading_level_for_size(14.4f, 10, analysis::page_tiers_in_document({14.4f}, document, 10), false),
            2u);
  // A size of this page alone goes in by size.
  EXPECT_EQ(analysis::page_tiers_in_document({16, 12}, document, 10), V({20, 16, 14.4f, 12}));
  EXPECT_EQ(analysis::page_tiers_in_document({}, document, 10), document);
  // A page whose body is set at a document tier's size drops that tier, and
  // keeps a size of its own near it.
  EXPECT_EQ(analysis::page_tiers_in_document({}, {12, 11.05f}, 11), V({12}));
  EXPECT_EQ(analysis::page_tiers_in_document({11.6f}, {12.5f, 11.05f}, 11), V({12.5f, 11.6f}));
  EXPECT_EQ(analysis::page_tiers_in_document({}, {20, 14.4f, 12}, 13), V({20, 14.4f}));
  // Past six tiers a size is level 6.
  const V eight = {30, 28, 26, 24, 22, 20, 18, 16};
  EXPECT_EQ(analysis::heading_level_for_size(20, 10, eight, false), 6u);
  EXPECT_EQ(analysis::heading_level_for_size(16, 10, eight, false), 6u);
}

}  // namespace
}  // namespace folioscan::markdown
