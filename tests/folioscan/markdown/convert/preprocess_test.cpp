#include "folioscan/markdown/preprocess/preprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/markdown/line_markdown.h"
#include "lines.h"

namespace folioscan::testing {
namespace {

using markdown::preprocess::merge_drop_caps;
using markdown::preprocess::merge_heading_continuations;

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(markdown::line_plain_text(l));
  return out;
}

const Style kCap{30};

TEST(DropCaps, CapGoesOntoTheFirstLowercaseParagraphStart) {
  struct Case {
    const char* name;
    std::vector<TextLine> lines;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"one letter",
       {text_line(1, 700, "he history of the place"), text_line(1, 690, "goes back far."), text_line(1, 705, "T", kCap)},
       {"The history of the place", "goes back far."}},
      {"a two-byte cap keeps both bytes",
       {text_line(1, 700, "ber die Zeit"), text_line(1, 705, "\xC3\x9C", kCap)},
       {"\xC3\x9C" "ber die Zeit"}},
      {"a lowercase line after a lowercase line is not a paragraph start",
       {text_line(1, 720, "Intro."), text_line(1, 700, "and more"), text_line(1, 690, "still more"),
        text_line(1, 705, "T", kCap)},
       {"Intro.", "Tand more", "still more"}},
      {"no target: the cap line stays",
       {text_line(1, 700, "Every word here is capitalised"), text_line(1, 705, "T", kCap)},
       {"Every word here is capitalised", "T"}},
      {"targets on other pages do not count",
       {text_line(1, 700, "he first page"), text_line(2, 705, "T", kCap), text_line(2, 690, "Later text")},
       {"he first page", "T", "Later text"}},
      {"a small letter is no cap",
       {text_line(1, 700, "he history"), text_line(1, 705, "T", Style{20})},
       {"he history", "T"}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(merge_drop_caps(c.lines, 10)), c.want) << c.name;
}

TEST(DropCaps, SecondCapOnAPageFindsTheNextStart) {
  // After the first merge the target starts in uppercase, so the line after
  // it becomes a paragraph start.
  std::vector<TextLine> lines = {text_line(1, 700, "ne"), text_line(1, 690, "wo"), text_line(1, 705, "O", kCap),
                                 text_line(1, 704, "T", kCap)};
  EXPECT_EQ(texts(merge_drop_caps(lines, 10)), (std::vector<std::string>{"One", "Two"}));
}

TEST(HeadingContinuations, MergesWrappedHeadingsAndBoldTitles) {
  const Style h{24};
  const Style bold{10, true};
  const auto words = [](int n, const char* w) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string(w);
    return s;
  };
  struct Case {
    const char* name;
    std::vector<TextLine> lines;
    std::size_t want_lines;
  };
  const std::vector<Case> cases = {
      {"tier-1 heading of 8 + 9 words", {text_line(1, 700, words(8, "Word"), h), text_line(1, 664, words(9, "Word"), h)}, 1},
      {"12 + 9 words is too long", {text_line(1, 700, words(12, "Word"), h), text_line(1, 664, words(9, "Word"), h)}, 2},
      {"two font sizes apart is too far", {text_line(1, 700, "Big Title", h), text_line(1, 650, "Continued", h)}, 2},
      {"a heading wrapped over three lines, each gap measured from the line above",
       {text_line(1, 700, "A Title", h), text_line(1, 672, "Wrapped Over", h), text_line(1, 644, "Three", h)}, 1},
      {"a third line a full gap below the second stays apart",
       {text_line(1, 700, "A Title", h), text_line(1, 672, "Wrapped Over", h), text_line(1, 620, "Three", h)}, 2},
      {"other page", {text_line(1, 700, "Big Title", h), text_line(2, 680, "Continued", h)}, 2},
      {"bold title wraps onto a lowercase line",
       {text_line(1, 700, "A bold title that", bold), text_line(1, 688, "continued here", bold)}, 1},
      {"a colon ends the bold title",
       {text_line(1, 700, "Bold title:", bold), text_line(1, 688, "continued title", bold)}, 2},
      {"an uppercase start is a new line",
       {text_line(1, 700, "Bold title", bold), text_line(1, 688, "Another", bold)}, 2},
  };
  const std::vector<float> tiers = {24};
  for (const auto& c : cases) {
    const auto out = merge_heading_continuations(c.lines, 10, tiers, nullptr);
    EXPECT_EQ(out.size(), c.want_lines) << c.name;
  }
}

TEST(HeadingContinuations, MergedLineKeepsTheFirstLinesPlaceAndSpacesTheJoin) {
  const Style bold{10, true};
  auto out = merge_heading_continuations(
      {text_line(1, 700, "A bold title that", bold), text_line(1, 688, "   continued here", bold)}, 10, {}, nullptr);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].y, 700);
  ASSERT_EQ(out[0].items.size(), 2u);
  EXPECT_EQ(out[0].items[1].text, " continued here");
}

}  // namespace
}  // namespace folioscan::testing
