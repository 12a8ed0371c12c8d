// Font-size statistics, size rarity, the base-size correction and the
// paragraph threshold.
#include "folioscan/markdown/analysis/font_size_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folioscan/markdown/markdown_lines.h"

namespace folioscan::markdown::analysis {
namespace {

using testing::text_line;
using layout::TextLine;

std::vector<common::TextItem> items_of_sizes(const std::vector<std::pair<float, int>>& sizes) {
  std::vector<common::TextItem> items;
  for (const auto& [size, n] : sizes) {
    for (int i = 0; i < n; ++i) items.push_back(testing::test_item("w", 0, 0, 5, size));
  }
  return items;
}

TEST(FontSizeStats, CountsItemsOfNinePointsAndMore) {
  const auto stats = font_size_stats(items_of_sizes({{10.0f, 5}, {11.0f, 5}, {8.9f, 7}}));
  EXPECT_EQ(stats.total, 10u);
  EXPECT_EQ(stats.body_size, 10.0f);  // a tie goes to the smaller size
  EXPECT_EQ(font_size_stats(items_of_sizes({{8.9f, 3}})).body_size, 12.0f);
  EXPECT_EQ(font_size_stats({}).total, 0u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(font_size_stats(items_of_sizes({{nan, 3}, {9.5f, 1}})).body_size, 9.5f);

  std::vector<TextLine> lines = {text_line("a", 700, 1, 11), text_line("b", 690, 1, 8), TextLine{}};
  const auto by_line = line_font_size_stats(lines);
  EXPECT_EQ(by_line.total, 1u);
  EXPECT_EQ(by_line.body_size, 11.0f);
}

// A slide's bullets, each an item of its own set smaller than the words,
// outnumber its lines of text; marks that hold no letter or figure set no
// text and leave the body its size.
TEST(FontSizeStats, MarksWithoutLettersSetNoText) {
  std::vector<common::TextItem> items = items_of_sizes({{20.0f, 3}});
  for (const char* mark : {"\u25CF", "-", "\u2022", "\u2013", " "}) items.push_back(testing::test_item(mark, 0, 0, 5, 9));
  EXPECT_EQ(font_size_stats(items).body_size, 20.0f);
  EXPECT_EQ(font_size_stats(items).total, 3u);
  items.push_back(testing::test_item("7", 0, 0, 5, 9));  // a figure sets text
  EXPECT_EQ(font_size_stats(items).total, 4u);
}

TEST(FontSizeStats, SizeRarity) {
  auto stats = font_size_stats(items_of_sizes({{10.0f, 10}, {10.05f, 20}, {12.0f, 10}}));
  EXPECT_FLOAT_EQ(size_rarity(10.0f, stats), 0.25f);  // keys truncate: 10.0 and 10.05 share one
  EXPECT_FLOAT_EQ(size_rarity(14.0f, stats), 1.0f);
  EXPECT_FLOAT_EQ(size_rarity(10.0f, FontSizeStats{}), 0.0f);
}

std::vector<TextLine> repeated_lines(const std::string& text, std::size_t n, float size) {
  std::vector<TextLine> lines;
  for (std::size_t i = 0; i < n; ++i) lines.push_back(text_line(text, 700 - 14 * static_cast<float>(i), 1, size));
  return lines;
}

TEST(BaseSize, CorrectedWhenTheGatedLinesReadAsProse) {
  const std::string prose = "the seven words of this prose line";
  struct Case {
    std::vector<TextLine> lines;
    float base;
    float expected;
  };
  std::vector<TextLine> mixed = repeated_lines(prose, 2, 12);
  for (const auto& l : repeated_lines(prose, 6, 9)) mixed.push_back(l);
  std::vector<TextLine> with_labels = repeated_lines(prose, 4, 12);
  for (const auto& l : repeated_lines("ab", 4, 12)) with_labels.push_back(l);
  Case cases[] = {
      {repeated_lines(prose, 10, 12), 9.0f, 12.0f},
      {repeated_lines("Two Words", 10, 12), 9.0f, 9.0f},             // titles, not prose
      // A page of fewer than 8 text lines needs 5 lines of running text.
      {repeated_lines(prose, 7, 12), 9.0f, 12.0f},
      {repeated_lines(prose, 4, 12), 9.0f, 9.0f},
      {repeated_lines("Both Baffle May Evening", 7, 12), 9.0f, 9.0f},
      {repeated_lines("The Seven Words Of This Prose Line", 7, 12), 9.0f, 9.0f},  // prose, but no running text
      {with_labels, 9.0f, 9.0f},                                     // "ab" has too few letters
      {mixed, 9.0f, 9.0f},                                           // 3 x 2 < 8
      {repeated_lines("extraordinarily lengthy lowercase words", 9, 12), 9.0f, 12.0f},  // long, lowercase
      {repeated_lines("Extraordinarily Lengthy Capitalised Words", 9, 12), 9.0f, 9.0f},
      // A narrow column wraps prose into lines of a few short words.
      {repeated_lines("both baffle may evening", 10, 12), 9.9f, 12.0f},
      {repeated_lines("Both Baffle May Evening", 10, 12), 9.9f, 9.9f},
      {repeated_lines("the baffle", 10, 12), 9.9f, 9.9f},  // two words are a label
      {{}, 10.0f, 10.0f},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(correct_base_size(cases[i].lines, cases[i].base), cases[i].expected) << i;
  }
}

// A body set in 8 points: the statistics of items of 9 points and more see
// only its headings, and the base they give is a heading's size.
TEST(BaseSize, ABodyBelowNinePointsIsTheBase) {
  const std::string prose = "the seven words of this prose line";
  std::vector<TextLine> small_body = repeated_lines("Section Title", 2, 10.9f);
  for (const auto& l : repeated_lines(prose, 20, 8)) small_body.push_back(l);
  EXPECT_EQ(correct_base_size(small_body, 10.9f), 8.0f);
  // A title of many capitalised words is a title, not a larger line of prose.
  std::vector<TextLine> long_title = repeated_lines("Effect Subsequent Spring Material Distribution Nearly", 1, 15.2f);
  for (const auto& l : repeated_lines("Field", 1, 10.8f)) long_title.push_back(l);
  for (const auto& l : repeated_lines(prose, 20, 8)) long_title.push_back(l);
  EXPECT_EQ(correct_base_size(long_title, 10.7f), 8.0f);
  // A page's last lines under a heading: a short page of that small body.
  std::vector<TextLine> last_lines = repeated_lines("4.1 Provide Harbour Record", 1, 9.96f);
  for (const auto& l : repeated_lines(prose, 5, 7.97f)) last_lines.push_back(l);
  EXPECT_EQ(correct_base_size(last_lines, 10.9f), 8.0f);
  last_lines.resize(3);
  EXPECT_EQ(correct_base_size(last_lines, 10.9f), 10.9f);  // too few lines to tell
  // Notes at 8 points under a longer body keep the base; so does a small body
  // beside larger lines of prose.
  std::vector<TextLine> larger_prose = repeated_lines(prose, 1, 10.9f);
  for (const auto& l : repeated_lines(prose, 20, 8)) larger_prose.push_back(l);
  EXPECT_EQ(correct_base_size(larger_prose, 10.9f), 10.9f);
  std::vector<TextLine> notes = repeated_lines(prose, 8, 10.9f);
  for (const auto& l : repeated_lines("a short note", 4, 8)) notes.push_back(l);
  EXPECT_EQ(correct_base_size(notes, 10.9f), 10.9f);
  // Below 5 points nothing is text a base is taken from.
  std::vector<TextLine> tiny = repeated_lines("Section Title", 2, 10.9f);
  for (const auto& l : repeated_lines(prose, 20, 4)) tiny.push_back(l);
  EXPECT_EQ(correct_base_size(tiny, 10.9f), 10.9f);

  // TeX's 9 points are 8.97 PDF points, left out of the statistics: a
  // short page of such a body under three headings is still its body.
  std::vector<TextLine> tex_nine = repeated_lines("Section Title", 3, 10.91f);
  for (const auto& l : repeated_lines(prose, 8, 8.97f)) tex_nine.push_back(l);
  EXPECT_EQ(correct_base_size(tex_nine, 10.91f), 9.0f);
  EXPECT_EQ(line_font_size_stats(tex_nine).total, 11u);
  // Every line below 9 points, its headings too (8.96, read as 9.0): the
  // body is still the most common of them.
  std::vector<TextLine> all_small = repeated_lines("Section Title", 2, 8.955f);
  for (const auto& l : repeated_lines(prose, 20, 8)) all_small.push_back(l);
  EXPECT_EQ(correct_base_size(all_small, 10.7f), 8.0f);

  // The line statistics count the small body too, so that its size is no
  // rare size.
  const auto stats = line_font_size_stats(small_body);
  EXPECT_EQ(stats.total, 22u);
  EXPECT_EQ(stats.body_size, 8.0f);
  EXPECT_EQ(line_font_size_stats(notes).total, 8u);
}

// Arabic and Hebrew have no capitals: a head of a few words in them is no
// running text for being all in small letters, while a long line still
// reads as prose.
TEST(BaseSize, WordsWithoutCaseAreNeitherCapitalsNorSmall) {
  const std::string arabic_head = "ذلك التقارير وزيادة والصحة";  // four words, 26 letters
  const std::string arabic_line = "إلى الأسعار الفترة وزيادة كما مهمة على للنمو كما الأسعار خلال";
  const std::string hebrew_head = "השנתי המדעי הבחינו";
  // A short document: a Latin title and three heads at 1.4 times a small
  // body, a third of its lines over the gate.
  std::vector<TextLine> heads = repeated_lines("From Baffle Office", 1, 14);
  for (int k = 0; k < 3; ++k) {
    for (const auto& l : repeated_lines(arabic_head, 1, 13)) heads.push_back(l);
    for (const auto& l : repeated_lines(arabic_line, 2, 9)) heads.push_back(l);
  }
  EXPECT_EQ(correct_base_size(heads, 9.0f), 9.0f);
  // TeX's 8.97 points under such heads: the small body is the base.
  std::vector<TextLine> tex_nine = repeated_lines(hebrew_head, 3, 13);
  for (const auto& l : repeated_lines(arabic_line, 12, 8.97f)) tex_nine.push_back(l);
  EXPECT_EQ(correct_base_size(tex_nine, 13.0f), 9.0f);
  // Lines of many words over the gate are prose in any script.
  EXPECT_EQ(correct_base_size(repeated_lines(arabic_line, 10, 12), 9.0f), 12.0f);
  // Chinese sets no spaces: a long line of it is prose.
  EXPECT_EQ(correct_base_size(repeated_lines("公司董事会监事会及董事监事高级管理人员保证季度报告内容的真实准确完整", 10, 12), 9.0f),
            12.0f);
  // A Latin word among caseless ones is judged alone.
  EXPECT_EQ(correct_base_size(repeated_lines("ذلك report التقارير", 10, 12), 9.9f), 12.0f);
}

std::vector<TextLine> lines_with_gaps(const std::vector<float>& gaps, std::uint32_t page = 1, float y = 700) {
  std::vector<TextLine> lines;
  lines.push_back(text_line("first", y, page));
  for (float g : gaps) {
    y -= g;
    lines.push_back(text_line("next", y, page));
  }
  return lines;
}

TEST(ParagraphThreshold, FollowsTheMedianGap) {
  EXPECT_FLOAT_EQ(paragraph_threshold(lines_with_gaps({12, 30, 12, 14, 12, 12}), 10), 15.6f);
  EXPECT_FLOAT_EQ(paragraph_threshold(lines_with_gaps({20, 20, 20, 20, 20}), 10), 26.0f);
  EXPECT_FLOAT_EQ(paragraph_threshold(lines_with_gaps({5, 5, 5, 5, 5}), 10), 15.0f);
  EXPECT_FLOAT_EQ(paragraph_threshold(lines_with_gaps({12, 40, 3, 9}), 10), 18.0f);
  // Gaps of ten body lines or more, and negative gaps, are not sampled.
  EXPECT_FLOAT_EQ(paragraph_threshold(lines_with_gaps({12, 12, 12, 12, 100}), 10), 18.0f);
  EXPECT_FLOAT_EQ(paragraph_threshold(lines_with_gaps({-12, -12, -12, -12, -12}), 10), 18.0f);
  EXPECT_FLOAT_EQ(paragraph_threshold({}, 10), 18.0f);
  // A page break gives no gap, even when the next page's line is lower.
  auto pages = lines_with_gaps({12, 12});
  for (auto& l : lines_with_gaps({12, 12}, 2, 600)) pages.push_back(l);
  EXPECT_FLOAT_EQ(paragraph_threshold(pages, 10), 18.0f);
}

}  // namespace
}  // namespace folioscan::markdown::analysis

namespace folioscan::markdown::analysis {
namespace {

TEST(BaseSize, NonFiniteInputGivesNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<TextLine> lines;
  for (float v : {nan, inf, -inf, 3e38f, -3e38f, 0.0f}) {
    lines.push_back(text_line("a line of several ordinary words here", v, 1, v));
  }
  EXPECT_EQ(correct_base_size(lines, 10.0f), 10.0f);
  EXPECT_FLOAT_EQ(paragraph_threshold(lines, 10.0f), 18.0f);
  EXPECT_EQ(line_font_size_stats(lines).total, 2u);  // inf and 3e38
}

}  // namespace
}  // namespace folioscan::markdown::analysis
