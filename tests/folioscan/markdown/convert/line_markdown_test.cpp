/*
 * Checks how one line of positioned text items becomes a string, both as plain text and with
 * emphasis marks and tags added. Each test lists pieces of text with the gaps between them, lays
 * them out left to right from x 72, and compares the rendered line with an exact string. What
 * varies is the gap, the style flags, and whether a script is marked by its rise or only by its
 * baseline, since these decide where spaces, markers and tags go.
 */
#include "folioscan/markdown/line_markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines.h"

namespace folioscan::testing {
namespace {

// The cases fill this by position, so reordering the fields or putting one in the middle would
// silently change what they mean.
struct Run {
  std::string text;
  // The default of 5 is as wide as one character of the test text, so two plain words with no gap
  // given read as separate words. The first item's gap is ignored.
  float gap = 5;  // from the previous item's right edge
  bool bold = false, italic = false, underline = false, strike = false;
  // A positive rise is expected to come out as a superscript and a negative one as a subscript.
  float rise = 0;
};

// Each item starts at the right edge of the one before plus its own gap: "Hello" runs from 72 to
// 97, so "world" with the default gap starts at 102.
TextLine runs(const std::vector<Run>& rs) {
  TextLine l;
  l.page = 1;
  l.y = 700;
  l.word_gap_ratio = 0.1f;
  float x = 72;
  for (const auto& r : rs) {
    common::TextItem it = item(r.text, x + (l.items.empty() ? 0 : r.gap), 700);
    it.bold = r.bold;
    it.italic = r.italic;
    it.underline = r.underline;
    it.strikethrough = r.strike;
    it.rise = r.rise;
    // The item's baseline moves with its rise while the line's own stays at 700, so a raised item
    // shows both signs of a script.
    it.y = 700 + r.rise;
    x = it.x + it.width;
    l.items.push_back(std::move(it));
  }
  return l;
}

struct Case {
  const char* name;
  std::vector<Run> runs;
  // Expected with all styles off: script tags still appear and the page's asterisks stay
  // unescaped.
  std::string plain;
  std::string styled;  // bold, italic and decorations on
};

TEST(LineMarkdown, RendersPlainAndStyled) {
  const std::vector<Case> cases = {
      {"two words", {{"Hello"}, {"world"}}, "Hello world", "Hello world"},
      {"bold run holds the space", {{"a", 5, true}, {"b", 5, true}}, "a b", "**a b**"},
      {"bold closes before the space", {{"a", 5, true}, {"b"}}, "a b", "**a** b"},
      {"underline wins over bold", {{"x", 5, true, false, true}}, "x", "<u>x</u>"},
      {"bold then italic nest", {{"x", 5, true, true}}, "x", "***x***"},
      {"strike", {{"old", 5, false, false, false, true}, {"new"}}, "old new", "<s>old</s> new"},
      {"raised item stays in the bold run",
       {{"E", 5, true}, {"2", 0, false, false, false, false, 3}, {"x", 5, true}},
       "E<sup>2</sup> x",
       "**E<sup>2</sup> x**"},
      {"struck raised item is wrapped alone",
       {{"n"}, {"3", 0, false, false, false, true, 3}},
       "n<sup>3</sup>",
       "n<s><sup>3</sup></s>"},
      {"no space after a line-end hyphen", {{"well-"}, {"known"}}, "well-known", "well-known"},
      // A dash alone at the line's start, set off from the text, is a marker.
      {"a dash marker set off", {{"-"}, {"First", 5}}, "- First", "- First"},
      {"an en dash marker set off", {{"\u2013"}, {"First", 4}}, "\u2013 First", "\u2013 First"},
      {"a hyphen touching its word", {{"-"}, {"First", 0}}, "-First", "-First"},
      {"white space only", {{"  "}, {" "}}, "   ", ""},
      {"first written item has no leading space", {{" lead"}}, " lead", "lead"},
      // Punctuation alone opens no emphasis; inside a run it stays in it.
      {"italic full stop between digits", {{"0"}, {".", 0, false, true}, {"6", 0}}, "0.6", "0.6"},
      {"bold comma after a plain word", {{"time"}, {",", 0, true}, {"we"}}, "time, we", "time, we"},
      {"italic comma inside an italic run", {{"a", 5, false, true}, {",", 0, false, true}, {"b", 5, false, true}},
       "a, b", "*a, b*"},
      {"bold bullet before a bold word", {{"#", 5, true}, {"Executed", 5, true}}, "# Executed", "# **Executed**"},
      // The page's own asterisks are text; one between spaces marks nothing.
      {"asterisks around a word", {{"the *right* way"}}, "the *right* way", "the \\*right\\* way"},
      {"asterisk runs", {{"**not bold**"}}, "**not bold**", "\\*\\*not bold\\*\\*"},
      {"a marker after a figure", {{"(000)*"}, {"and", 5}}, "(000)* and", "(000)\\* and"},
      {"sizes", {{"8m*5m*8m"}}, "8m*5m*8m", "8m\\*5m\\*8m"},
      {"an asterisk item of its own", {{"a"}, {"*"}, {"b"}}, "a * b", "a * b"},
      {"a bullet", {{"* item"}}, "* item", "* item"},
      {"an italic starred word", {{"*note*", 5, false, true}}, "*note*", "*\\*note\\**"},
  };
  for (const auto& c : cases) {
    // One line is rendered both ways, so the two results can differ only through the style flags.
    const TextLine l = runs(c.runs);
    EXPECT_EQ(markdown::line_markdown_with_styles(l, false, false, false), c.plain) << c.name;
    EXPECT_EQ(markdown::line_markdown_with_styles(l, true, true, true), c.styled) << c.name;
  }
}

TEST(LineMarkdown, FixedPitchItemsKeepTheirSpacing) {
  // Items of a fixed-pitch face 5 units a character: a gap of one advance
  // is a space, whatever the characters beside it; touching items join.
  const struct {
    const char* name;
    // The qualifier is needed because gtest's Test base class has a member named Run, which would
    // hide the struct inside a test body.
    std::vector<testing::Run> runs;
    const char* plain;
  } cases[] = {
      {"a spaced full stop", {{"EMPLOYEES"}, {".", 5}, {"TAX_ID", 5}}, "EMPLOYEES . TAX_ID"},
      {"an arrow after a bracket", {{"f(x)"}, {"->", 5}, {"y;", 5}}, "f(x) -> y;"},
      {"touching items", {{"TAX"}, {"_ID", 0}}, "TAX_ID"},
  };
  for (const auto& c : cases) {
    TextLine l = runs(c.runs);
    // Set after the layout, so positions and widths stay as they were: "EMPLOYEES" ends at 117 and
    // the full stop starts at 122, one advance on.
    for (auto& it : l.items) it.monospace = common::kFixedPitch;
    EXPECT_EQ(markdown::line_plain_text(l), c.plain) << c.name;
  }
  // The same items in a proportional face read as prose does.
  EXPECT_EQ(markdown::line_plain_text(runs({{"EMPLOYEES"}, {".", 5}, {"TAX_ID", 5}})), "EMPLOYEES. TAX_ID");
}

TEST(LineMarkdown, FractionGetsASlashAndNoSpace) {
  TextLine l = runs({{"1", 0, false, false, false, false, 2}, {"2", 0, false, false, false, false, -2}});
  // The denominator sits under the numerator.
  l.items[1].x = l.items[0].x;
  // The slash comes from neither item; it is added between the two stacked digits.
  EXPECT_EQ(markdown::line_plain_text(l), "<sup>1</sup>/<sub>2</sub>");
  EXPECT_EQ(markdown::line_markdown_with_styles(l, true, false, false), "<sup>1</sup>/<sub>2</sub>");
}

// Items set in TeX's way, a marker raised by its position alone (no rise):
// (text, gap from the previous item, size, baseline).
struct Placed {
  std::string text;
  // Here y is the baseline itself, not an offset from the line's 700. With no rise set, the
  // expected text holds the script's digit without tags.
  float gap, size, y;
};

// Gaps of 2.86 and more after a script must give a space, while those of 0.5 and less must not, as
// in "x2y".
TEST(LineMarkdown, AScriptBesideAWordSpaceStandsApart) {
  const struct {
    const char* name;
    std::vector<Placed> items;
    std::string plain;
  } cases[] = {
      {"a marker between words", {{"measure", 0, 8, 700}, {"1", 0.06f, 6, 702.8f}, {"weak", 2.86f, 8, 700}},
       "measure1 weak"},
      {"a marker after a year", {{"2014", 0, 8, 700}, {"2", 0.03f, 6, 702.8f}, {"distribution", 3.3f, 8, 700}},
       "20142 distribution"},
      {"a subscript before the next word", {{"CO", 0, 10, 700}, {"2", 0, 7, 698}, {"emissions", 3, 10, 700}},
       "CO2 emissions"},
      {"a script inside a formula", {{"x", 0, 10, 700}, {"2", 0.2f, 7, 703.5f}, {"y", 0.5f, 10, 700}}, "x2y"},
      {"a note's marker before its text", {{"1", 0, 5, 702}, {"Cited", 0.4f, 8, 700}}, "1Cited"},
  };
  for (const auto& c : cases) {
    TextLine l;
    l.page = 1;
    l.y = 700;
    l.word_gap_ratio = 0.1f;
    float x = 72;
    for (const auto& p : c.items) {
      // The gap is added for the first item too, so the cases give it as 0 to start at 72.
      l.items.push_back(item(p.text, x + p.gap, p.y, Style{p.size}));
      x = l.items.back().x + l.items.back().width;
    }
    EXPECT_EQ(markdown::line_plain_text(l), c.plain) << c.name;
    // No item is bold, italic or decorated and none holds an asterisk, so turning the styles on
    // must change nothing.
    EXPECT_EQ(markdown::line_markdown_with_styles(l, true, true, true), c.plain) << c.name;
  }
}

// A line without items has no first item to measure from, and both renderers must still return an
// empty string.
TEST(LineMarkdown, EmptyLineIsEmpty) {
  EXPECT_EQ(markdown::line_plain_text(TextLine{}), "");
  EXPECT_EQ(markdown::line_markdown_with_styles(TextLine{}, true, true, true), "");
}

}  // namespace
}  // namespace folioscan::testing
