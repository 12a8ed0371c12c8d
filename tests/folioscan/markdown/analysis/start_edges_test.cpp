// Which edge right-to-left lines start from, and the lines mirrored for the
// paragraph tests.
#include "folioscan/markdown/analysis/start_edges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/markdown/markdown_lines.h"

namespace folioscan::markdown::analysis {
namespace {

using layout::TextLine;

// A line of one item spanning [left, right] at height y.
TextLine spanning(const std::string& text, float left, float right, float y, float size = 10) {
  TextLine l = testing::text_line(text, y, 1, size, left);
  l.items.front().width = right - left;
  return l;
}

const std::string kHebrew = "שלום עולם ומלואו";
const std::string kLatin = "hello world and more";

TEST(StartEdges, RightToLeftLinesStartWhereTheirNeighboursAreFlush) {
  // Each shape: the lines' spans, top down, in a column 72-472.
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> spans;
    std::string text;
    bool from_right;
  };
  const Case cases[] = {
      {"ragged at the left", {{90, 472}, {75, 472}, {200, 472}, {80, 472}}, kHebrew, true},
      {"justified, the last line at the right", {{72, 457}, {72, 472}, {300, 472}}, kHebrew, true},
      {"set flush left, ragged at the right", {{72, 460}, {72, 430}, {72, 300}, {72, 445}, {72, 415}}, kHebrew,
       false},
      {"justified from the left, the last lines short at the right",
       {{72, 457}, {72, 472}, {72, 472}, {72, 300}, {72, 457}, {72, 472}, {72, 250}}, kHebrew, false},
      {"a line alone", {{250, 472}}, kHebrew, true},
      {"left-to-right text", {{90, 472}, {75, 472}, {200, 472}}, kLatin, false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    std::vector<std::string> texts;
    float y = 700;
    for (const auto& [left, right] : c.spans) {
      lines.push_back(spanning(c.text, left, right, y));
      texts.push_back(c.text);
      y -= 12;
    }
    const auto flags = lines_from_right(lines, texts, 10);
    for (std::size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i], c.from_right) << c.what << " line " << i;
  }
}

TEST(StartEdges, LinesOfAnotherSizeOrPageAreNoNeighbours) {
  // Flush-left body lines at 10 points beside a head at 14 and a page of
  // flush-right lines: each judged among its own.
  std::vector<TextLine> lines = {spanning(kHebrew, 300, 472, 720, 14), spanning(kHebrew, 72, 460, 700),
                                 spanning(kHebrew, 72, 300, 688), spanning(kHebrew, 72, 435, 676)};
  for (float y : {700.0f, 688.0f}) {
    lines.push_back(spanning(kHebrew, y > 690 ? 100 : 250, 472, y));
    lines.back().page = 2;
    lines.back().items.front().page = 2;
  }
  const std::vector<std::string> texts(lines.size(), kHebrew);
  const auto flags = lines_from_right(lines, texts, 10);
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false, false, true, true}));
}

TEST(StartEdges, MirroredLinesKeepWithinTheirPage) {
  // The page's lines span 72-472: a flagged line at 300-472 is measured at
  // 72-244, its items in increasing x; an unflagged one stays.
  TextLine two_items = spanning(kHebrew, 400, 472, 700);
  two_items.items.push_back(two_items.items.front());
  two_items.items.back().x = 300;
  two_items.items.back().width = 90;
  const std::vector<TextLine> lines = {two_items, spanning(kLatin, 72, 472, 688), spanning(kHebrew, 72, 300, 676)};
  const auto measured = lines_measured_from_start(lines, {true, false, false});
  ASSERT_EQ(measured.size(), 3u);
  ASSERT_EQ(measured[0].items.size(), 2u);
  EXPECT_FLOAT_EQ(measured[0].items[0].x, 72);   // 400-472 mirrored
  EXPECT_FLOAT_EQ(measured[0].items[1].x, 154);  // 300-390 mirrored to 154-244
  EXPECT_FLOAT_EQ(measured[1].items[0].x, 72);
  EXPECT_FLOAT_EQ(measured[2].items[0].x, 72);
  EXPECT_EQ(measured[0].items[0].text, lines[0].items[0].text);
  EXPECT_EQ(measured[0].y, 700);
}

TEST(StartEdges, ALineEndedShortStartsTheNextParagraph) {
  // Measured lines 12 apart in a column 72-472 at 10 points, the line above
  // ending at `right`, the next one starting at the margin or indented.
  const std::string next = "שלום עולם ומלואו וכל צבאו ועוד";
  struct Case {
    const char* what;
    std::string above;
    float right;
    float next_left;
    bool starts;
  };
  const Case cases[] = {
      {"a one-line paragraph ended short", "סוף המשפט.", 300, 72, true},
      {"short by an eighth only", "סוף המשפט.", 422, 72, false},
      {"short by a fifth above an indent", "סוף המשפט.", 392, 90, true},
      {"short without its stop", "סוף בלי נקודה", 300, 72, false},
      {"left-to-right lines", "The end of it.", 300, 72, false},
  };
  for (const auto& c : cases) {
    const std::string below = c.above[0] == 'T' ? "The next one begins here and more" : next;
    std::vector<TextLine> lines = {spanning(below, 72, 472, 712), spanning(c.above, 72, c.right, 700),
                                   spanning(below, c.next_left, 472, 688)};
    const std::vector<std::string> texts = {below, c.above, below};
    const auto flags = short_line_starts(lines, texts, 10, 18);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, c.starts})) << c.what;
  }
  // A line of another size or a clear gap below is no next line.
  std::vector<TextLine> head = {spanning("סוף המשפט.", 72, 300, 700), spanning(next, 72, 472, 688, 14)};
  EXPECT_EQ(short_line_starts(head, {"סוף המשפט.", next}, 10, 18), (std::vector<bool>{false, false}));
  std::vector<TextLine> far = {spanning("סוף המשפט.", 72, 300, 700), spanning(next, 72, 472, 660)};
  EXPECT_EQ(short_line_starts(far, {"סוף המשפט.", next}, 10, 18), (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace folioscan::markdown::analysis
