/*
 * Checks how a bold title broken over several short lines is merged into one line, and when it
 * must stay as it is. Most tests start from the three-line title, add or replace a neighbouring
 * line, and read the result from the number of lines that merge_bold_runs returns. The section
 * number test and the environment switch that turns merging off are checked on their own.
 */
#include "folioscan/markdown/convert/bold_runs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lines.h"

namespace folioscan::testing {
namespace {

using markdown::convert::merge_bold_runs;
using markdown::convert::starts_with_section_number;

const Style kBold{10, true};
// The title's lines are 12 apart, within this distance; a paragraph 36 below the last of them is
// beyond it.
constexpr float kThr = 18;

TEST(BoldRuns, SectionNumbers) {
  // A match needs at least two number parts, then white space and a letter, which may be
  // non-ASCII. The literal with \x9C is cut in two because "be" would otherwise be read as more
  // hex digits of the escape.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"1.2 Scope", true},  {"3.1.4 Results", true}, {"2.1. Design", true}, {"1. Scope", false},
      {"1.2.Scope", false}, {"1234.5 X", false},     {"1.2 3", false},      {"1.2  \xC3\x9C" "ber", true},
      {"", false},          {"Scope 1.2", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(starts_with_section_number(text), want) << text;
}

// Three lines of four words each, 12 words in all, which is short enough to merge.
std::vector<TextLine> title(const char* first = "Four words in bold") {
  return {text_line(1, 700, first, kBold), text_line(1, 688, "four more bold words", kBold),
          text_line(1, 676, "and the last four", kBold)};
}

TEST(BoldRuns, ThreeShortBoldLinesBecomeOne) {
  const auto out = merge_bold_runs(title(), 10, kThr);
  ASSERT_EQ(out.size(), 1u);
  // The merged line keeps the first line's y and gathers the items of all three.
  EXPECT_EQ(out[0].y, 700);
  EXPECT_EQ(out[0].items.size(), 3u);
}

TEST(BoldRuns, RunnningTextBelowKeepsTheLinesApartUnlessSectionNumbered) {
  struct Case {
    const char* name;
    const char* first;
    float body_y;
    std::size_t want;
  };
  // A result of 4 means the three title lines and the paragraph stayed separate, 2 that the title
  // merged. The last title line is at 676, so body text at 664 is 12 below it and at 640 it is 36
  // below.
  const std::vector<Case> cases = {
      {"paragraph right below", "Four words in bold", 664, 4},
      {"section number wins", "2.1 Four words bold", 664, 2},
      {"paragraph out of reach", "Four words in bold", 640, 2},
  };
  for (const auto& c : cases) {
    auto lines = title(c.first);
    lines.push_back(text_line(1, c.body_y, "An ordinary paragraph of body text follows here."));
    EXPECT_EQ(merge_bold_runs(lines, 10, kThr).size(), c.want) << c.name;
  }
}

TEST(BoldRuns, TextAboveNeedsASectionNumber) {
  auto lines = title();
  lines.insert(lines.begin(), text_line(1, 712, "A line of body text just above the title."));
  EXPECT_EQ(merge_bold_runs(lines, 10, kThr).size(), 4u);
  // Beside the run (no horizontal overlap) a line does not count.
  lines[0] = text_line(1, 712, "Margin note", Style{}, 400);
  // Two lines are left: the margin note and the merged title.
  EXPECT_EQ(merge_bold_runs(lines, 10, kThr).size(), 2u);
  // On another page neither.
  lines[0] = text_line(2, 712, "A line of body text on the next page.");
  EXPECT_EQ(merge_bold_runs(lines, 10, kThr).size(), 2u);
}

TEST(BoldRuns, LongOrSingleRunsStay) {
  std::vector<TextLine> four = title();
  four.push_back(text_line(1, 664, "a fourth bold line", kBold));
  // The fourth line is 12 below the third and so joins the run. The whole run is then left alone,
  // rather than its first three lines being merged.
  EXPECT_EQ(merge_bold_runs(four, 10, kThr).size(), 4u);
  // Only two lines, but 16 words against the title's 12, so here the length in words prevents the
  // merge.
  std::vector<TextLine> wordy = {text_line(1, 700, "one two three four five six seven eight", kBold),
                                 text_line(1, 688, "nine ten eleven twelve thirteen fourteen fifteen sixteen", kBold)};
  EXPECT_EQ(merge_bold_runs(wordy, 10, kThr).size(), 2u);
  // A heading-size bold line is not a body line.
  std::vector<TextLine> big = {text_line(1, 700, "Big bold", Style{14, true}), text_line(1, 688, "lines", Style{14, true})};
  EXPECT_EQ(merge_bold_runs(big, 10, kThr).size(), 2u);
}

TEST(BoldRuns, NoMergeVariable) {
  ::unsetenv("FOLIOSCAN_NO_MERGE");
  // The variable is cleared first because a value inherited from the shell would fail this check.
  EXPECT_FALSE(markdown::convert::no_merge_requested());
  ::setenv("FOLIOSCAN_NO_MERGE", "", 1);
  // Being set is what counts, even with an empty value.
  EXPECT_TRUE(markdown::convert::no_merge_requested());
  ::setenv("FOLIOSCAN_NO_MERGE", "1", 1);
  EXPECT_TRUE(markdown::convert::no_merge_requested());
  ::setenv("FOLIOSCAN_NO_MERGE", "\xFF", 1);  // not valid UTF-8: the merge runs
  EXPECT_FALSE(markdown::convert::no_merge_requested());
  ::unsetenv("FOLIOSCAN_NO_MERGE");
}

}  // namespace
}  // namespace folioscan::testing
