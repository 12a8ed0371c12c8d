/*
 * Checks two passes over a page's lines: one puts a large initial letter back onto the paragraph
 * it opens, the other merges a heading or bold title that wraps over several lines. Both take the
 * lines in reading order, which is the order of the vector and need not follow `y`, and return a
 * list in which a merged line no longer stands alone. The tables compare the texts that are left,
 * or just their number, so a count one lower than the input means one merge.
 */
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

// Reduces lines to their plain text, so that a failed comparison shows words instead of positions.
std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(markdown::line_plain_text(l));
  return out;
}

// Three times the body size of 10 that the tests pass in. A letter of 20, twice the body, is not
// taken as a cap.
const Style kCap{30};

TEST(DropCaps, CapGoesOntoTheFirstLowercaseParagraphStart) {
  struct Case {
    const char* name;
    std::vector<TextLine> lines;
    std::vector<std::string> want;
  };
  // The cap's line comes after its paragraph in most rows, so the target is searched for on the
  // page and not taken from the next line. A start is a lowercase line that does not follow
  // another lowercase line: after "Intro." it is "and more", not "still more". The letter is added
  // without a space and without asking whether a word results, hence "Tand". The split literal in
  // the two-byte row keeps the hex escape from taking in the letters "be".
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
  // "O" turns "ne" into "One", and only then does "wo" follow a line with a capital and can take
  // the "T". The starts therefore have to be judged on the lines as merged so far.
  EXPECT_EQ(texts(merge_drop_caps(lines, 10)), (std::vector<std::string>{"One", "Two"}));
}

TEST(HeadingContinuations, MergesWrappedHeadingsAndBoldTitles) {
  const Style h{24};
  const Style bold{10, true};
  // Joins `n` copies of a word with single spaces, to make headings of an exact word count.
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
  // With size 24, a gap of 36 merges and one of 50, more than two sizes, does not. The gap runs
  // from the line merged last: the third line at 644 is 56 below the first but 28 below the
  // second, so it joins, while at 620 it is 52 below the second and stays. In the column rows the
  // long title is 44 * 5 = 220 wide against 215 for the widest text line, so it filled the column;
  // "Bold title" is only 50 wide.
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
      // A bold title that filled its column's width goes on in capitals too.
      {"a bold title wrapped at the column's edge",
       {text_line(1, 700, "(j) Installation/Verification of MAX Display", bold),
        text_line(1, 688, "System (MDS) Software", bold), text_line(1, 676, "Before further flight, do all applicable"),
        text_line(1, 664, "actions identified as required for the work")},
       3},
      {"a short bold title above a column of text",
       {text_line(1, 700, "Bold title", bold), text_line(1, 688, "Another", bold),
        text_line(1, 676, "Before further flight, do all applicable"),
        text_line(1, 664, "actions identified as required for the work")},
       4},
  };
  // Holds the heading sizes. The bold titles have the body's size, which is not among them, so
  // they merge by the rules for bold lines.
  const std::vector<float> tiers = {24};
  for (const auto& c : cases) {
    const auto out = merge_heading_continuations(c.lines, 10, tiers, nullptr);
    EXPECT_EQ(out.size(), c.want_lines) << c.name;
  }
}

// Type 3 fonts carry no name and no weight: a heading a little larger than
// the body, wrapped, is known by the face the page's larger headings use.
TEST(HeadingContinuations, MergesAHeadingFacesWrappedLine) {
  // Larger than the body's 10 but not among the sizes passed below, which are just 16. Size alone
  // does not make these lines a heading, so the font name has to.
  const Style face{11.2f, false, false, "F5"};
  const Style body{10, false, false, "F6"};
  const std::string prose = "Body text of the section, long enough to be prose.";
  // Puts the two lines under test between a heading, a line of lead text and prose, five lines in
  // all, so 4 left means merged and 5 means apart. The default of `second_body` repeats the values
  // of `body` because a default argument cannot use a local variable.
  auto page = [&](TextLine first, TextLine second, Style heading_style, Style second_body = Style{10, false, false, "F6"}) {
    return std::vector<TextLine>{
        text_line(1, 760, "Section Heading", heading_style),
        text_line(1, 740, "Lead text in short words", second_body),
        std::move(first),
        std::move(second),
        text_line(1, 674, prose, body),
    };
  };
  const Style large{16, false, false, "F5"};
  struct Case {
    const char* name;
    std::vector<TextLine> lines;
    std::size_t want_lines;
  };
  // The rows change one thing at a time from the first, which merges at a gap of 14. A gap of 20
  // is too far, and a size of 11.6 against 11.2 is already another size. The style of the top
  // heading and of the lead text decide what the font F5 counts as on this page.
  const std::vector<Case> cases = {
      {"wrapped in the face of the larger heading",
       page(text_line(1, 700, "2.1 Report Decrease Metal", face), text_line(1, 686, "Distribution", face), large), 4},
      // A face of title lines alone, two at least, is a heading face too; one
      // that also sets body-size text is an emphasis.
      {"no larger line in that face",
       page(text_line(1, 700, "2.1 Report Decrease Metal", face), text_line(1, 686, "Distribution", face),
            Style{16, false, false, "F7"}),
       4},
      {"no larger line, and body-size text in that face",
       page(text_line(1, 700, "2.1 Report Decrease Metal", face), text_line(1, 686, "Distribution", face),
            Style{16, false, false, "F7"}, Style{10, false, false, "F5"}),
       5},
      {"the second line in another face",
       page(text_line(1, 700, "2.1 Report Decrease Metal", face), text_line(1, 686, "Distribution", body), large), 5},
      {"a size apart",
       page(text_line(1, 700, "2.1 Report Decrease Metal", face),
            text_line(1, 686, "Distribution", Style{11.6f, false, false, "F5"}), large),
       5},
      {"too far below",
       page(text_line(1, 700, "2.1 Report Decrease Metal", face), text_line(1, 680, "Distribution", face), large), 5},
      {"the first line closes its sentence",
       page(text_line(1, 700, "Report Decrease Metal:", face), text_line(1, 686, "Distribution", face), large), 5},
      {"the next line is the next numbered heading",
       page(text_line(1, 700, "2.1 Report Decrease Metal", face), text_line(1, 686, "2.2 Distribution", face), large),
       5},
  };
  for (const auto& c : cases) {
    const auto out = merge_heading_continuations(c.lines, 10, {16}, nullptr);
    EXPECT_EQ(out.size(), c.want_lines) << c.name;
  }
}

// A centred title's second line stands over one column, and the column
// order reads it with that column: it is taken back behind the title.
TEST(HeadingContinuations, TakesBackATitlesLineReadWithAColumn) {
  const Style title{22.8f};
  const Style body{12};
  // Places `second` after the four lines of the left column, as a column order would read it,
  // although at 734 it stands above them all. The title runs from 68 to about 490, 37 characters
  // of 11.4 each.
  auto page = [&](TextLine second) {
    std::vector<TextLine> lines = {text_line(1, 762, "Coefficient Official for Considerable", title, 68),
                                   text_line(1, 811, "Preprint Journal Quarterly", Style{8}, 57)};
    for (int k = 0; k < 4; ++k)
      lines.push_back(text_line(1, 680 - 15.0f * static_cast<float>(k), "left column text", body, 57));
    lines.push_back(std::move(second));
    for (int k = 0; k < 4; ++k)
      lines.push_back(text_line(1, 698 - 15.0f * static_cast<float>(k), "middle column text", body, 226));
    return lines;
  };
  struct Case {
    const char* name;
    TextLine second;
    std::vector<std::string> want_first;
  };
  // At 254 the line lies within the title's width, at 560 beyond its right end. The size 16.2 is a
  // heading size too, so that row fails on the difference and not on being body text. At 672 the
  // line is below the left column's first line at 680, so text already read stands between it and
  // the title.
  const std::vector<Case> cases = {
      {"taken back", text_line(1, 734, "Simple", title, 254),
       {"Coefficient Official for Considerable Simple", "Preprint Journal Quarterly"}},
      {"outside the title's width", text_line(1, 734, "Simple", title, 560),
       {"Coefficient Official for Considerable", "Preprint Journal Quarterly"}},
      {"of another size", text_line(1, 734, "Simple", Style{16.2f}, 254),
       {"Coefficient Official for Considerable", "Preprint Journal Quarterly"}},
      {"below a line read before it", text_line(1, 672, "Simple", title, 254),
       {"Coefficient Official for Considerable", "Preprint Journal Quarterly"}},
  };
  for (const auto& c : cases) {
    const auto out = texts(merge_heading_continuations(page(c.second), 12, {22.8f, 16.2f}, nullptr));
    // The next check copies the first two texts, so fewer than two has to end the test here.
    ASSERT_GE(out.size(), 2u) << c.name;
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 2), c.want_first) << c.name;
  }
  // Read row by row, a heading's second line comes after a line of the
  // column beside it: that line stands beside the heading, not under it.
  const Style h2{13.5f};
  // The heading's first line is 21 * 6.75 wide, from 57 to about 199. A line at 302 is clear of it
  // and counts as beside, so the heading merges past it; one at 100 lies under the heading and
  // keeps its two lines apart.
  for (const auto& [beside_x, merged] : std::vector<std::pair<float, bool>>{{302, true}, {100, false}}) {
    const std::vector<TextLine> rows = {text_line(1, 722.7f, "Effort Implementation", h2, 57),
                                        text_line(1, 712.2f, "upon both evening Committee", Style{10}, beside_x),
                                        text_line(1, 705.4f, "Material Were", h2, 57),
                                        text_line(1, 688.2f, "Result often each at result", Style{10}, 57)};
    const auto out = texts(merge_heading_continuations(rows, 10, {22.8f, 13.5f}, nullptr));
    EXPECT_EQ(out.front() == "Effort Implementation Material Were", merged) << beside_x;
  }
}

TEST(HeadingContinuations, MergedLineKeepsTheFirstLinesPlaceAndSpacesTheJoin) {
  const Style bold{10, true};
  // No heading sizes are passed, so the merge rests on the bold style and the lowercase start. The
  // three leading spaces are there to show that the join leaves exactly one.
  auto out = merge_heading_continuations(
      {text_line(1, 700, "A bold title that", bold), text_line(1, 688, "   continued here", bold)}, 10, {}, nullptr);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].y, 700);
  // The second line's item is appended with its own text and not fused with the first, so the
  // space between the words has to be at the start of that item.
  ASSERT_EQ(out[0].items.size(), 2u);
  EXPECT_EQ(out[0].items[1].text, " continued here");
}

}  // namespace
}  // namespace folioscan::testing
