#include "folioscan/markdown/convert/convert.h"
#include "folioscan/markdown/code_line_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lines.h"

namespace folioscan::testing {
namespace {

markdown::MarkdownOptions options() {
  markdown::MarkdownOptions o;
  o.base_font_size = 10;
  return o;
}

std::string render(std::vector<TextLine> lines, markdown::MarkdownOptions o = options(),
                   const layout::PageSet& split = {}) {
  return markdown::convert::lines_to_markdown(std::move(lines), o, {}, {}, {}, split, nullptr);
}

// Body lines 12 apart from `y` down, one sentence each.
void add_body(std::vector<TextLine>& lines, std::uint32_t page, float y, int n) {
  for (int i = 0; i < n; ++i)
    lines.push_back(text_line(page, y - 12.0f * static_cast<float>(i),
                              "Body text line number " + std::to_string(i) + " of the page goes on here."));
}

bool contains(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

TEST(LinesToMarkdown, ParagraphsBreakOnLargeGaps) {
  EXPECT_EQ(render({}), "");
  const std::string joined = render({text_line(1, 700, "First line"), text_line(1, 688, "goes on.")});
  EXPECT_TRUE(contains(joined, "First line goes on.")) << joined;
  // Long enough (more than six words) not to stand as isolated headings.
  const std::string apart = render({text_line(1, 700, "The first paragraph has more than six words."),
                                    text_line(1, 640, "The second paragraph has more than six words.")});
  EXPECT_TRUE(contains(apart, "six words.\n\nThe second")) << apart;
}

TEST(LinesToMarkdown, CheckBoxAnswersAreATaskListUnderTheirQuestion) {
  // A form's answers: a box glyph larger than the words, in a font of its
  // own, as an item before them; the next question starts under the boxes.
  auto answer = [](const char* box, const char* text, float y) {
    TextLine l = text_line(1, y, text, Style{}, 90);
    TextItem mark = item(box, 72, y, Style{14, false, false, "DejaVuSans"});
    mark.page = 1;
    mark.width = 10;
    l.items.insert(l.items.begin(), mark);
    return l;
  };
  std::vector<TextLine> lines = {
      text_line(1, 700, "Which of these do you use at work on most days of the week?"),
      answer("\u2610", "Email and a shared calendar.", 686),
      answer("\u2610", "Video calls with the team.", 672),
      answer("\u2612", "Paper forms.", 658),
      text_line(1, 640, "How many hours a week do you spend on them in the office?"),
      answer("\u25A1", "Fewer than five.", 626),
      answer("\u25A1", "Five or more.", 612),
  };
  const std::string out = render(lines);
  EXPECT_FALSE(contains(out, "#")) << out;
  EXPECT_TRUE(contains(out, "week?\n\n- [ ] Email and a shared calendar.\n- [ ] Video calls with the team.\n"
                            "- [x] Paper forms.\n\nHow many hours"))
      << out;
  EXPECT_TRUE(contains(out, "office?\n\n- [ ] Fewer than five.\n- [ ] Five or more.")) << out;
}

TEST(LinesToMarkdown, DashesAtALinesEndKeepTheSpacesAsPrinted) {
  struct Case {
    const char* first;
    const char* second;
    const char* joined;
  };
  const Case cases[] = {
      // A dash set close to its word joins the next line's word.
      {"the figures of the survey are on pages 737\u2013", "9 of the report.", "pages 737\u20139 of"},
      {"the night train from Paris\u2013", "London runs daily.", "Paris\u2013London runs"},
      {"the results of the first survey\u2014", "as expected\u2014were clear.", "survey\u2014as expected"},
      // A spaced dash keeps both spaces.
      {"the engineer's work of the period (1990s \u2013", "Present) is shown.", "(1990s \u2013 Present)"},
      {"the results of the survey \u2013", "as it shows \u2013 were clear.", "survey \u2013 as it"},
      // A figure's sign before prose is no range.
      {"the blood's bicarbonate ion HCO3\u2013", "au cours d'une alcalose.", "HCO3\u2013 au cours"},
      {"the docket number of the rule is FAA\u2013", "2020\u20130686 in the register.", "FAA\u20132020\u20130686"},
  };
  for (const auto& c : cases) {
    const std::string out = render({text_line(1, 700, c.first), text_line(1, 688, c.second)});
    EXPECT_TRUE(contains(out, c.joined)) << out;
  }
}

TEST(LinesToMarkdown, SplitPagesBreakOnColumnJumps) {
  std::vector<TextLine> lines = {text_line(1, 700, "left column text"), text_line(1, 688, "right column text", Style{}, 320)};
  EXPECT_TRUE(contains(render(lines), "left column text right column text"));
  const std::string split = render(lines, options(), {1});
  EXPECT_TRUE(contains(split, "left column text\n\nright column text")) << split;
}

// A sentence's last line in a column (at y 652, under four lines 12 apart)
// and the line that may go on with it.
struct RunOnCase {
  const char* last;
  const char* next;
  bool joined;
};

std::vector<TextLine> column_ending_in(const char* last) {
  std::vector<TextLine> lines;
  for (int i = 0; i < 4; ++i)
    lines.push_back(text_line(1, 700.0f - 12.0f * static_cast<float>(i), "Words of the left column run on here"));
  lines.push_back(text_line(1, 652, last));
  return lines;
}

TEST(LinesToMarkdown, AParagraphRunsOnIntoTheNextColumn) {
  // The left column's last line and the right column's first: one paragraph
  // only where the sentence is unfinished, and the next column goes on in
  // plain text of the body's size (a name or a figure may begin it).
  const RunOnCase cases[] = {
      {"the anode kept its charge although", "graphite wore out in the spring tests.", true},
      {"the anode kept its charge for a year.", "graphite wore out in the spring tests.", false},
      {"the anode kept its charge although", "Graphite wore out in the spring tests.", true},
      {"the anode kept its charge although", "37% of the graphite wore out in the tests.", true},
      {"the anode kept its charge for a year.", "Graphite wore out in the spring tests.", false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines = column_ending_in(c.last);
    lines.push_back(text_line(1, 700, c.next, Style{}, 320));
    lines.push_back(text_line(1, 688, "and the right column goes on below.", Style{}, 320));
    const std::string out = render(lines, options(), {1});
    EXPECT_EQ(contains(out, std::string(c.last) + " " + c.next), c.joined) << out;
    EXPECT_EQ(contains(out, std::string(c.last) + "\n\n" + c.next), !c.joined) << out;
  }
  // A lone unfinished line (a head the heading pass left as text) carries
  // on into the next column only in lower case.
  std::vector<TextLine> lines = column_ending_in("The column ends on its sentence here.");
  lines.push_back(text_line(1, 628, "Things You Need to Know"));
  lines.push_back(text_line(1, 700, "Please refer to the sheets for the details.", Style{}, 320));
  const std::string out = render(lines, options(), {1});
  EXPECT_TRUE(contains(out, "Things You Need to Know\n\nPlease refer")) << out;
}

TEST(LinesToMarkdown, AJustifiedLineAtAColumnFootGoesOnOverTheBreak) {
  // A sentence that ends on a line set out to the full measure of a
  // justified paragraph goes on at the next column's head, unless that head
  // is indented from the lines below it, the paragraph is ragged (its
  // lines ending anywhere, the last one as long as the longest) or set to a
  // narrower measure than the next column's lines.
  struct Case {
    const char* name;
    std::vector<const char*> left;  // the left column's lines, the last one ending its sentence
    float head_x;                   // the right column's first line; the lines below it stand at 320
    bool joined;
  };
  const char* full = "Words of the left column run on here";
  const char* full_end = "and the left column ends right here.";
  const std::vector<Case> cases = {
      {"justified, head at the margin", {full, full, full, full_end}, 320, true},
      {"justified, head indented", {full, full, full, full_end}, 335, false},
      {"justified, last line short", {full, full, full, "and it ends."}, 320, false},
      {"ragged", {"Words of the left column", full, "Words of the column run", full_end}, 320, false},
      {"a narrower block (a quotation)",
       {"Words of the quote run on here", "Words of the quote run on here", "and the quote ends right here."},
       320,
       false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    float y = 700;
    for (const char* text : c.left) lines.push_back(text_line(1, y, text)), y -= 12;
    lines.push_back(text_line(1, 700, "Graphite wore out in the spring tests", Style{}, c.head_x));
    for (int i = 1; i <= 3; ++i)
      lines.push_back(text_line(1, 700.0f - 12.0f * static_cast<float>(i), "and the right column goes on", Style{}, 320));
    const std::string out = render(lines, options(), {1});
    const std::string last = c.left.back();
    EXPECT_EQ(contains(out, last + " Graphite wore out"), c.joined) << c.name << "\n" << out;
    EXPECT_EQ(contains(out, last + "\n\nGraphite wore out"), !c.joined) << c.name << "\n" << out;
  }
}

TEST(LinesToMarkdown, FootnotesAtAColumnFootWaitForTheParagraphThatRunsOn) {
  // A footnote (8 points under a 10-point body) at the left column's foot
  // stands after the paragraph that goes on in the right column; below a
  // finished sentence it stays where it is. A line at the body size is no
  // footnote, and a lone figure (a chart's axis) is no sentence to wait.
  struct Case {
    const char* last;
    const char* note;
    float note_size;
    bool joined;
  };
  const Case cases[] = {
      {"the anode kept its charge although", "1 A note set small at the foot of the column.", 8, true},
      {"the anode kept its charge although", "\u00B9A note whose marker is set raised.", 8, true},
      {"the anode kept its charge for a year.", "1 A note set small at the foot of the column.", 8, false},
      {"the anode kept its charge although", "1 A line of the body size at the foot.", 10, false},
      {"0", "1 Sep 2008, 1 Mar 2009, 1 Sep 2009", 8, false},
      // A note whose marker the page kept apart as a figure of its own.
      {"the anode kept its charge although", "A note whose marker was read apart.", 8, true},
  };
  // The sentence goes on in the next column whatever its next word: a name too.
  for (const std::string next : {"graphite wore out in the spring tests.", "Lisbon wore out the graphite in tests."})
  for (const auto& c : cases) {
    std::vector<TextLine> lines = column_ending_in(c.last);
    lines.push_back(text_line(1, 630, c.note, Style{c.note_size}));
    lines.push_back(text_line(1, 700, next, Style{}, 320));
    lines.push_back(text_line(1, 688, "and the right column goes on below.", Style{}, 320));
    const std::string out = render(lines, options(), {1});
    EXPECT_EQ(contains(out, std::string(c.last) + " " + next), c.joined) << c.note << "\n" << out;
    EXPECT_EQ(contains(out, std::string(c.last) + "\n\n" + c.note), !c.joined) << c.note << "\n" << out;
    EXPECT_TRUE(contains(out, c.note)) << out;
  }
}

TEST(LinesToMarkdown, NotesSetAsideAreAParagraphEach) {
  // Two notes under a sentence that runs on into the right column, the
  // first wrapped over two lines: each is a paragraph after the text.
  std::vector<TextLine> lines = column_ending_in("the anode kept its charge although");
  lines.push_back(text_line(1, 630, "1 The first note is set small and runs", Style{8}));
  lines.push_back(text_line(1, 621, "over two lines at the foot.", Style{8}));
  lines.push_back(text_line(1, 612, "2 The second note follows it here.", Style{8}));
  lines.push_back(text_line(1, 700, "graphite wore out in the spring tests.", Style{}, 320));
  lines.push_back(text_line(1, 688, "and the right column goes on below.", Style{}, 320));
  const std::string out = render(lines, options(), {1});
  EXPECT_TRUE(contains(out, "although graphite wore out")) << out;
  EXPECT_TRUE(contains(out, "runs over two lines at the foot.\n\n2 The second note")) << out;
  EXPECT_LT(out.find("goes on below."), out.find("1 The first note")) << out;

  // Raised markers grouped as lines of their own over their notes' words.
  std::vector<TextLine> raised = column_ending_in("the anode kept its charge although");
  raised.push_back(text_line(1, 632, "1", Style{6}, 70));
  raised.push_back(text_line(1, 630, "The first note is set small here.", Style{8}, 74));
  raised.push_back(text_line(1, 623, "2", Style{6}, 70));
  raised.push_back(text_line(1, 621, "The second note follows it here.", Style{8}, 74));
  raised.push_back(text_line(1, 700, "graphite wore out in the spring tests.", Style{}, 320));
  raised.push_back(text_line(1, 688, "and the right column goes on below.", Style{}, 320));
  const std::string marked = render(raised, options(), {1});
  EXPECT_TRUE(contains(marked, "although graphite wore out")) << marked;
  EXPECT_TRUE(contains(marked, "small here.\n\n2")) << marked;
}

TEST(LinesToMarkdown, AFirstLineIndentUnderAFullLineStartsAParagraph) {
  // The first paragraph's sentence ends at the measure: only the next
  // line's indent, over lines at the margin, tells the paragraphs apart. A
  // line set in below a sentence that goes on is the same paragraph's.
  for (const char* last : {"words of the same length do end it here.", "words of the same length go on into its,"}) {
    const std::vector<TextLine> lines = {
        text_line(1, 700, "The first paragraph has lines of a width"),
        text_line(1, 688, "that all reach the right margin, and its"), text_line(1, 676, last),
        text_line(1, 664, "Then a paragraph set in", Style{}, 87), text_line(1, 652, "with three more lines at the margin"),
        text_line(1, 640, "of the column, each of them a full one"), text_line(1, 628, "and the last one short.")};
    const std::string out = render(lines);
    const bool ends = std::string_view(last).ends_with('.');
    EXPECT_EQ(contains(out, std::string(last) + "\n\nThen a paragraph"), ends) << out;
    EXPECT_EQ(contains(out, std::string(last) + " Then a paragraph"), !ends) << out;
  }
}

TEST(LinesToMarkdown, AParagraphSetSmallRunsOnOverALineThatBeginsWithAFigure) {
  // A rule's text set at 8 points under a 10-point body: a wrapped line
  // beginning with a figure, one line below, goes on with its sentence; a
  // footnote is set smaller than the text it interrupts.
  const std::string out = render({text_line(1, 700, "adding the following new amendment to the rule:", Style{8}),
                                  text_line(1, 691, "The Company of Examples: Docket No. FAA\u2013", Style{8}),
                                  text_line(1, 682, "2020\u20130686; Product Identifier 2019\u2013", Style{8}),
                                  text_line(1, 673, "NM\u2013035\u2013AD.", Style{8})});
  // The dashes set close to their figures join over the line breaks.
  EXPECT_TRUE(contains(out, "Docket No. FAA\u20132020\u20130686; Product Identifier 2019\u2013NM")) << out;
}

TEST(LinesToMarkdown, AnItemStoppedInsideItsSentenceGoesOnInTheNextColumn) {
  // The item's last line at the left column's foot ends on a comma inside an
  // open bracket: the right column's first line goes on with it. An item
  // that ends its sentence leaves the next column's text a paragraph.
  struct Case {
    const char* last;
    bool joined;
  };
  for (const Case c : {Case{"Amendment 39\u201319512 (83 FR 62697,", true},
                       Case{"and the amendment stays in force as before.", false}}) {
    std::vector<TextLine> lines = {text_line(1, 700, "(b) Affected rules This rule replaces rule 2018\u201323,"),
                                   text_line(1, 688, c.last, Style{}, 82)};
    lines.push_back(text_line(1, 760, "December 6, 2018; corrected December 11, 2018.", Style{}, 320));
    lines.push_back(text_line(1, 748, "The rest of the right column goes on in prose here.", Style{}, 320));
    const std::string out = render(lines, options(), {1});
    EXPECT_EQ(contains(out, std::string(c.last) + " December 6, 2018;"), c.joined) << out;
  }
}

TEST(LinesToMarkdown, ARuleSetInCharactersStandsApart) {
  // A head's rule of underscores under it, and the paragraph below.
  const std::string rule(50, '_');
  const std::string out = render({text_line(1, 760, "Presentation of Findings"), text_line(1, 747, rule),
                                  text_line(1, 734, "Figure 3.9 shows that percentage wise, there are more"),
                                  text_line(1, 722, "students whose results suffer from the cold.")});
  EXPECT_TRUE(contains(out, "\n\n" + rule + "\n\nFigure 3.9 shows that percentage wise, there are more students"))
      << out;
}

TEST(LinesToMarkdown, AFloatInsideAParagraphStandsAfterIt) {
  // A caption set between the lines of an unfinished sentence that goes on
  // in lower case below it is written after the paragraph; below a finished
  // sentence, or above a new sentence, it stays between.
  const RunOnCase cases[] = {
      {"the anode kept its charge although", "graphite wore out in the spring tests.", true},
      {"the anode kept its charge for a year.", "graphite wore out in the spring tests.", false},
      {"the anode kept its charge although", "Graphite wore out in the spring tests.", false},
  };
  const std::string caption = "Table 1: Cycle life of the cells";
  for (const auto& c : cases) {
    std::vector<TextLine> lines = column_ending_in(c.last);
    lines.push_back(text_line(1, 630, caption, Style{}, 120));
    lines.push_back(text_line(1, 600, c.next));
    lines.push_back(text_line(1, 588, "and the column goes on below."));
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, std::string(c.last) + " " + c.next), c.joined) << out;
    EXPECT_EQ(contains(out, std::string(c.last) + "\n\n" + caption), !c.joined) << out;
    EXPECT_TRUE(contains(out, caption)) << out;
  }
}

TEST(LinesToMarkdown, TextThatLooksLikeAHeadingMarkIsEscaped) {
  std::vector<TextLine> lines = {text_line(1, 700, "# Executed Base GOE of the judges panel scores")};
  add_body(lines, 1, 640, 3);
  lines.push_back(text_line(1, 580, "#include <stdio.h> stays as it is in the text here"));
  lines.push_back(text_line(1, 520, "## Two marks and more words of the text"));
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "\\# Executed Base GOE")) << out;
  EXPECT_TRUE(contains(out, "#include <stdio.h>") && !contains(out, "\\#include")) << out;
  EXPECT_TRUE(contains(out, "\\## Two marks")) << out;
}

TEST(LinesToMarkdown, HeadingsBySize) {
  std::vector<TextLine> lines = {text_line(1, 760, "Main Title", Style{20})};
  lines.push_back(text_line(1, 720, "A Section", Style{16}));
  add_body(lines, 1, 690, 6);
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "# Main Title\n\n## A Section\n\n")) << out;
}

TEST(LinesToMarkdown, NumberedBoldHeadingsOnDifferentPagesNest) {
  const Style heading{9, true, false, "Times-Bold"};
  std::vector<TextLine> lines;
  lines.push_back(text_line(1, 740, "2. Methods", heading));
  add_body(lines, 1, 700, 6);
  lines.push_back(text_line(2, 740, "2.1. Design", heading));
  add_body(lines, 2, 700, 6);
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "# 2. Methods\n")) << out;
  EXPECT_TRUE(contains(out, "## 2.1. Design\n")) << out;
}

// Headings of one size and weight, or a tier the body takes, would put a
// section and its subsections at one level.
TEST(LinesToMarkdown, SectionNumbersNestHeadingsOfOneStyle) {
  const Style bold{10, true, false, "Times-Bold"};
  std::vector<TextLine> lines;
  lines.push_back(text_line(1, 760, "3.1.2 Diet, weight and exercise", bold));
  add_body(lines, 1, 730, 3);
  lines.push_back(text_line(1, 680, "3.1.2.1 Weight", bold));
  add_body(lines, 1, 650, 3);
  lines.push_back(text_line(1, 600, "3.1.3 Sleep", bold));
  add_body(lines, 1, 570, 3);
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "## 3.1.2 Diet, weight and exercise\n")) << out;
  EXPECT_TRUE(contains(out, "### 3.1.2.1 Weight\n")) << out;
  EXPECT_TRUE(contains(out, "## 3.1.3 Sleep\n")) << out;

  // A subsection already a level below its section stays there.
  std::vector<TextLine> sized = {text_line(1, 760, "3.2 Social and Emotional Health", Style{16, true, false, "Times-Bold"})};
  sized.push_back(text_line(1, 730, "3.2.1 Emotional wellbeing", bold));
  add_body(sized, 1, 700, 4);
  const std::string by_size = render(sized);
  EXPECT_TRUE(contains(by_size, "# 3.2 Social and Emotional Health\n\n## 3.2.1 Emotional wellbeing\n")) << by_size;
}

TEST(LinesToMarkdown, LineEndHyphensOfKnownWordsAreJoined) {
  std::vector<TextLine> lines = {text_line(1, 700, "We ran the experi-"), text_line(1, 688, "ment twice, and the"),
                                 text_line(1, 676, "experiment worked.")};
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "ran the experiment twice")) << out;
}

TEST(LinesToMarkdown, BulletsBecomeListItems) {
  std::vector<TextLine> lines = {text_line(1, 700, "\u2022 First point"), text_line(1, 688, "\u2022 Second point"),
                                 text_line(1, 676, "which wraps", Style{}, 82)};
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "- First point\n- Second point which wraps\n")) << out;
}

// A CommonMark reader folds a paragraph that follows a list item without a
// blank line into the item.
TEST(LinesToMarkdown, AListEndsWithABlankLine) {
  // Each case ends the list: a paragraph well below it, one set left of the
  // items' text, a caption.
  const std::vector<TextLine> after = {
      text_line(1, 600, "The paragraph after the list has more than six words."),
      text_line(1, 676, "The paragraph after the list has more than six words.", Style{}, 40),
      text_line(1, 676, "Figure 2. The plant after the change"),
  };
  for (const auto& next : after) {
    std::vector<TextLine> lines = {text_line(1, 700, "\u2022 First point"), text_line(1, 688, "\u2022 Second point"),
                                   next};
    const std::string out = render(lines);
    EXPECT_TRUE(contains(out, "- Second point\n\n")) << out;
    EXPECT_FALSE(contains(out, "\n\n\n")) << out;
  }
}

// A running head of figures in a heading's size is no heading and no part
// of the sentence it interrupts.
TEST(LinesToMarkdown, FiguresInAHeadingSizeStandApart) {
  std::vector<TextLine> lines = {text_line(1, 700, "The nurse provided the training for the staff of"),
                                 text_line(1, 688, "29,2", Style{20}),
                                 text_line(1, 676, "the evening shift, which supported this initiative.")};
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "staff of\n\n29,2\n\nthe evening")) << out;
  EXPECT_FALSE(contains(out, "#")) << out;
}

TEST(LinesToMarkdown, MonospaceLinesMakeOneFence) {
  const Style mono{10, false, false, "DejaVuSansMono"};
  std::vector<TextLine> lines = {text_line(1, 760, "Some prose before the code."),
                                 text_line(1, 700, "int x = 1;", mono), text_line(1, 688, "int y = 2;", mono),
                                 text_line(1, 676, "return x + y;", mono), text_line(1, 620, "Prose after it.")};
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "```\nint x = 1;\nint y = 2;\nreturn x + y;\n```")) << out;
  auto off = options();
  off.detect_code_blocks = false;
  EXPECT_FALSE(contains(render(lines, off), "```"));
}

// A line of code set as a fixed-pitch face sets it: each word an item at its
// column, one advance (5 at 10 points) a character.
TextLine code_at(float y, std::string_view text, float left = 72) {
  TextLine l;
  l.y = y;
  l.page = 1;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', i), text.size());
    TextItem it = item(std::string(text.substr(i, end - i)), left + 5.0f * static_cast<float>(i), y,
                       Style{10, false, false, "ABCDEF+CMTT10"});
    it.monospace = common::kFixedPitch;
    it.page = 1;
    l.items.push_back(std::move(it));
    i = end;
  }
  return l;
}

TEST(LinesToMarkdown, ACodeListingKeepsItsSpacingAsSet) {
  struct Case {
    const char* what;
    std::vector<std::string_view> code;
    float left;
    const char* fenced;
  };
  const Case cases[] = {
      {"indents and runs of spaces", {"if ready:", "    x := a + b  # sum", "EMPLOYEES . TAX_ID"}, 72,
       "```\nif ready:\n    x := a + b  # sum\nEMPLOYEES . TAX_ID\n```"},
      // Indents count from the listing's leftmost line, wherever it stands.
      {"a listing set in", {"  f(x);", "g(y);"}, 140, "```\n  f(x);\ng(y);\n```"},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines = {text_line(1, 760, "Some prose before the code.")};
    float y = 700;
    for (const auto code : c.code) lines.push_back(code_at(y -= 12, code, c.left));
    lines.push_back(text_line(1, 600, "Prose after it."));
    const std::string out = render(lines);
    EXPECT_TRUE(contains(out, c.fenced)) << c.what << "\n" << out;
  }
}

TEST(LinesToMarkdown, CodeLineTextCountsTheWhiteInAdvances) {
  // An item that ends in a space of its own ("x "), then one two advances on.
  auto l = code_at(700, "x");
  l.items[0].text = "x ";
  l.items[0].width = 10;
  auto next = l.items[0];
  next.text = "= 1";
  next.x = 72 + 5 * 3;
  next.width = 15;
  l.items.push_back(next);
  EXPECT_EQ(markdown::code_line_advance(l), 5.0f);
  EXPECT_EQ(markdown::code_line_text(l, 5), "x  = 1");
  EXPECT_EQ(markdown::code_line_start(l, 5), 72.0f);
  l.items[0].text = "  x";
  EXPECT_EQ(markdown::code_line_start(l, 5), 82.0f);
  EXPECT_EQ(markdown::code_indent(82, 72, 5), 2u);
  EXPECT_EQ(markdown::code_indent(60, 72, 5), 0u);
  EXPECT_EQ(markdown::code_indent(82, 72, 0), 0u);
}

TEST(LinesToMarkdown, DotLeaderLineContinuesTheLeaderAbove) {
  const std::string out = render({text_line(1, 700, "1.2 Scope ........"), text_line(1, 690, ". . . .")});
  EXPECT_TRUE(contains(out, "1.2 Scope ............")) << out;
  EXPECT_FALSE(contains(out, ". . . .")) << out;
}

TEST(LinesToMarkdown, DotLeaderContinuationCases) {
  struct Case {
    const char* name;
    std::string out;
    const char* dots;
    bool applies;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"plain leader", "1.2 Scope ........", ". . . .", true, "1.2 Scope ............"},
      {"spaced leader inside bold", "**Intro . . . .**\n", ". .", true, "**Intro . . . . . .**\n"},
      {"after a blank line", "Intro ........\n\n", "...", false, "Intro ........\n\n"},
      {"no leader", "Nothing to continue", "....", false, "Nothing to continue"},
      {"three dots are no leader", "Wait...", "....", false, "Wait..."},
      {"only dots", "........", "....", false, "........"},
      {"earlier lines stay", "First line\nEntry ....", "..", true, "First line\nEntry ......"},
  };
  for (auto c : cases) {
    EXPECT_EQ(markdown::convert::continue_dot_leader(c.out, c.dots), c.applies) << c.name;
    EXPECT_EQ(c.out, c.want) << c.name;
  }
}

TEST(LinesToMarkdown, NoMergeKeepsABoldTitleOnItsLines) {
  const Style bold{10, true, false, "Times-Bold"};
  const auto lines = [&] {
    std::vector<TextLine> l = {text_line(1, 760, "A Title Set In", bold), text_line(1, 748, "Bold Over Three", bold),
                               text_line(1, 736, "Lines Right Here", bold)};
    add_body(l, 1, 690, 6);
    return l;
  };
  ::unsetenv("FOLIOSCAN_NO_MERGE");
  const std::string merged = render(lines());
  EXPECT_TRUE(contains(merged, "A Title Set In Bold Over Three Lines Right Here")) << merged;
  ::setenv("FOLIOSCAN_NO_MERGE", "", 1);
  const std::string kept = render(lines());
  ::unsetenv("FOLIOSCAN_NO_MERGE");
  EXPECT_FALSE(contains(kept, "Set In Bold")) << kept;
  EXPECT_TRUE(contains(kept, "A Title Set In\n")) << kept;
}

TEST(LinesToMarkdown, BlankLineStillCountsForTheNextGap) {
  const std::string out = render({text_line(1, 700, "A sentence that runs over"), text_line(1, 688, "   "),
                                  text_line(1, 676, "two lines with a blank between.")});
  EXPECT_TRUE(contains(out, "runs over two lines")) << out;
}

TEST(LinesToMarkdown, BoldProseParagraphTakesOnlyACloseFollowingLine) {
  const Style bold{10, true};
  for (const auto& [dy, joined] : std::vector<std::pair<float, bool>>{{11, true}, {13, false}}) {
    std::vector<TextLine> lines = {text_line(1, 700, "Eight words of bold prose in this line", bold),
                                   text_line(1, 688, "And eight more words of bold prose here", bold),
                                   text_line(1, 676, "With a last eight words of bold prose", bold),
                                   text_line(1, 676 - dy, "then plain text follows the bold prose run.")};
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, "bold prose** then plain"), joined) << dy << "\n" << out;
    EXPECT_EQ(contains(out, "bold prose**\n\nthen plain"), !joined) << dy << "\n" << out;
  }
}

// A paragraph set at the items' text after a finished item is no part of
// it when a gap stands above it, the item's line ends short, or it starts
// left of where the items wrap; a sentence of the item's own goes on.
TEST(LinesToMarkdown, AParagraphAtTheItemsTextEndsTheList) {
  const std::string full = "with its words wrapping at the text. It ends";
  struct Case {
    const char* name;
    std::string last;  // the item's wrapped line at 82
    float dy, x;
    std::string next;
    bool continued;
  };
  const std::vector<Case> cases = {
      {"a gap above", full + " here.", 16, 82, "The paragraph after the list stands at the text.", false},
      {"a short last line", "at the text.", 12, 82, "The paragraph after the list stands at the text.", false},
      {"left of the wraps", full + " here.", 12, 72, "The paragraph after the list starts at the margin.", false},
      {"the item's next sentence", full + " here.", 12, 82, "Another sentence of the same item follows it.", true},
      {"a sentence that goes on", full, 12, 82, "on the next line in lower case and ends here.", true},
      // A brace under a listing's line that reads as an item.
      {"no sentence", "at the text.", 12, 82, "}", true},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines = {text_line(1, 700, "\u2022 First item of the list that wraps over lines"),
                                   text_line(1, 688, "onto a second line set at the items' text.", Style{}, 82),
                                   text_line(1, 670, "\u2022 Second item of the list that wraps as well"),
                                   text_line(1, 658, c.last, Style{}, 82),
                                   text_line(1, 658 - c.dy, c.next, Style{}, c.x)};
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, c.last + " " + c.next), c.continued) << c.name << "\n" << out;
    EXPECT_EQ(contains(out, c.last + "\n\n" + c.next), !c.continued) << c.name << "\n" << out;
  }
}

// An item's own wrapped lines tell its margin: an earlier item hanging at
// its text leaves the next one, wrapped at the margin, whole.
TEST(LinesToMarkdown, AnItemWrappingAtTheMarginKeepsItsNextSentence) {
  const std::string out = render({text_line(1, 700, "\u2022 First item of the list that hangs at its text"),
                                  text_line(1, 688, "over a second line set in from the marker.", Style{}, 82),
                                  text_line(1, 670, "\u2022 Second item of the list wraps at the margin"),
                                  text_line(1, 658, "onto a line of the full width at the marker.", Style{}, 72),
                                  text_line(1, 646, "Another sentence of the same item goes on.", Style{}, 72)});
  EXPECT_TRUE(contains(out, "at the marker. Another sentence")) << out;
}

// A paragraph set in as a whole ends at its short last line when a new
// sentence starts out at the margin below it.
TEST(LinesToMarkdown, ALineOutFromAParagraphSetInStartsTheNext) {
  for (const auto& [next, apart] : std::vector<std::pair<std::string, bool>>{
           {"The next paragraph starts at the margin below it.", true}, {"}", false}}) {
    const std::string out = render({text_line(1, 700, "A paragraph set in from the margin as a whole runs", Style{}, 97),
                                    text_line(1, 688, "over two lines and ends short.", Style{}, 97),
                                    text_line(1, 676, next)});
    EXPECT_EQ(contains(out, "ends short.\n\n" + next), apart) << next << "\n" << out;
  }
}

TEST(LinesToMarkdown, ListContinuationNeedsTheListIndent) {
  for (const auto& [x, continued] : std::vector<std::pair<float, bool>>{{82, true}, {66, false}}) {
    const std::string out = render({text_line(1, 700, "1. First item of the list"),
                                    text_line(1, 688, "runs on below it", Style{}, x)});
    EXPECT_EQ(contains(out, "1. First item of the list runs on"), continued) << x << "\n" << out;
    EXPECT_EQ(contains(out, "1. First item of the list\n\nruns on"), !continued) << x << "\n" << out;
  }
}

TEST(LinesToMarkdown, ALineAClearGapBelowAnItemIsNoContinuation) {
  // Minutes: items at 13.4 points, then a label a blank line below at the
  // items' margin, on a page of one-line paragraphs 25 apart.
  std::vector<TextLine> lines = {text_line(1, 780, "Members present:"),
                                 text_line(1, 766.6f, "M. Paul Gagne, councillor of the town"),
                                 text_line(1, 753.2f, "M. David Huggins, councillor of the town"),
                                 text_line(1, 726.2f, "Secretary:"),
                                 text_line(1, 712.8f, "Mme Ariane Belanger, deputy clerk")};
  for (int i = 0; i < 5; ++i)
    lines.push_back(text_line(1, 687.8f - 25.0f * static_cast<float>(i), "The sitting opens at four of the clock."));
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "councillor of the town\n\nSecretary: Mme Ariane")) << out;
}

TEST(LinesToMarkdown, OneLineParagraphsOfALetterStayApart) {
  // A letter set with a paragraph gap of 1.5 lines (18 for a pitch of 12):
  // the gap is the page's most common, and every line ends its sentence
  // short of the measure that the one wrapped paragraph sets.
  std::vector<TextLine> lines;
  float y = 700;
  const std::string wrapped = "The second paragraph runs over two lines, the first of which fills the measure and";
  for (int i = 0; i < 8; ++i, y -= 18) {
    if (i == 3) {
      lines.push_back(text_line(1, y, wrapped));
      y -= 12;
      lines.push_back(text_line(1, y, "ends on the next."));
      continue;
    }
    lines.push_back(text_line(1, y, "Paragraph " + std::to_string(i) + " of the letter ends here."));
  }
  const std::string out = render(lines);
  EXPECT_TRUE(contains(out, "Paragraph 0 of the letter ends here.\n\nParagraph 1")) << out;
  EXPECT_TRUE(contains(out, "fills the measure and ends on the next.\n\nParagraph 4")) << out;
  EXPECT_TRUE(contains(out, "Paragraph 6 of the letter ends here.\n\nParagraph 7")) << out;
}

TEST(LinesToMarkdown, ItalicHeadsInTheBodysSize) {
  const Style italic{10, false, true};
  const std::string body_first = "Each nut is fitted by hand and then checked by the inspector of the";
  const struct {
    const char* name;
    std::string head;
    std::string next;
    bool heading;
  } cases[] = {
      {"a head over its paragraph", "Boots Self-Locking Nut", "Each nut is fitted by hand.", true},
      {"an italic sentence of its own", "The nut is fitted by hand.", "Each nut is checked.", false},
      {"italic words that run on in the sentence below", "Boots Self-Locking Nut", "is fitted by hand.", false},
      {"a wrapped line of italic prose", body_first, "Each nut is checked.", false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    add_body(lines, 1, 760, 4);
    lines.push_back(text_line(1, 700, c.head, italic));
    lines.push_back(text_line(1, 688, c.next));
    add_body(lines, 1, 676, 3);
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, "# " + c.head + "\n\n" + c.next), c.heading) << c.name << "\n" << out;
  }
  // Where the body is italic, italic marks nothing.
  std::vector<TextLine> lines;
  for (int i = 0; i < 5; ++i)
    lines.push_back(text_line(1, 760 - 12.0f * static_cast<float>(i), "Italic body text of the page goes on here,", italic));
  lines.push_back(text_line(1, 700, "Boots Self-Locking Nut", italic));
  lines.push_back(text_line(1, 688, "Each nut is fitted by hand."));
  EXPECT_FALSE(contains(render(lines), "# Boots")) << render(lines);
}

TEST(LinesToMarkdown, HeadsInAFaceOfTheirOwn) {
  // A head in the body's size in a face of its own without a bold flag
  // ("Method"), over text 12 apart; `above` and `below` are its gaps.
  const Style face{10, false, false, "ABCDEF+AdvPS405B8"};
  const struct {
    const char* name;
    float above, below;
    const char* before;  // the line above it
    bool heading;
  } cases[] = {
      {"close above its text, far below a finished sentence", 25, 12, "The study ends here.", true},
      {"set apart from its text", 24, 16, "The study ends here.", true},
      {"close above its text under a paragraph's gap", 18, 12, "The study ends here.", false},
      {"close above its text, far below a sentence that runs on", 25, 12, "The study ends with", false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    add_body(lines, 1, 760, 4);
    lines.push_back(text_line(1, 724, c.before));
    const float y = 724 - c.above;
    lines.push_back(text_line(1, y, "Method", face));
    lines.push_back(text_line(1, y - c.below, "The data was gathered at three sites of the valley over"));
    add_body(lines, 1, y - c.below - 12, 3);
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, "# Method\n\nThe data"), c.heading) << c.name << "\n" << out;
  }
}

TEST(LinesToMarkdown, MarkersInsideASentenceStartNoItem) {
  // Wrapped lines of one open paragraph that begin like a marker; the
  // sentence before each runs on.
  for (const char* start : {"2020. census and again in spring when", "4.2% over the year and the meeting",
                            "p.m., and the records went to the", "U.S. office the next day and then"}) {
    const std::string out = render({text_line(1, 700, "The bureau counted the wells of the valley for the"),
                                    text_line(1, 688, start), text_line(1, 676, "it closed the count at last.")});
    EXPECT_TRUE(contains(out, std::string("for the ") + start)) << out;
    EXPECT_FALSE(contains(out, "\n\n")) << out;
  }
  // After a sentence ends a numbered line starts an item; "4.2%" and
  // "U.S." never are markers.
  const std::string item = render({text_line(1, 700, "The results of the count follow here."),
                                   text_line(1, 688, "1. The first result is short.")});
  EXPECT_TRUE(contains(item, "\n\n1. The first result")) << item;
  // A bullet starts an item after any line.
  const std::string bullets = render({text_line(1, 700, "Lorem ipsum dolor"), text_line(1, 688, "\u2022 Liste"),
                                      text_line(1, 676, "\u2022 Liste 2")});
  EXPECT_TRUE(contains(bullets, "Lorem ipsum dolor\n\n- Liste\n- Liste 2")) << bullets;
  // Inside a list a year after a stop goes on with its item.
  const std::string year = render({text_line(1, 700, "1. Shih, Style transfer for portraits, Jun."),
                                   text_line(1, 688, "2014. Online, available on the site.", Style{}, 82)});
  EXPECT_TRUE(contains(year, "portraits, Jun. 2014. Online")) << year;
  for (const char* start : {"4.2% of the wells were dry.", "U.S. wells were counted too."}) {
    const std::string out = render({text_line(1, 700, "The results of the count follow here."), text_line(1, 688, start)});
    EXPECT_TRUE(contains(out, std::string("here. ") + start)) << out;
  }
}

TEST(LinesToMarkdown, ALineEndingShortEndsItsParagraph) {
  // Lines 12 apart, 400 wide; a sentence ends 200 short. The next line
  // indented, or at the margin, starts a paragraph; a line that ends short
  // without ending its sentence, or ends only a little short before the
  // margin, does not.
  struct Case {
    const char* last;
    float next_x;
    bool breaks;
  };
  const Case cases[] = {
      {"ends its sentence.", 87, true},
      {"ends its sentence.", 72, true},
      {"ends without a stop", 87, false},
      {"the line ends a little short of the right edge of the text block here.", 72, false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    for (int i = 0; i < 2; ++i)
      lines.push_back(text_line(1, 700.0f - 12.0f * static_cast<float>(i), std::string(80, 'a')));
    lines.push_back(text_line(1, 676, c.last));
    lines.push_back(text_line(1, 664, "The next paragraph begins on this line and goes on.", Style{}, c.next_x));
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, std::string(c.last) + "\n\nThe next"), c.breaks) << c.last << " " << c.next_x << "\n" << out;
  }
  // A ragged line ends short where the next word did not fit: 105 short,
  // it ends its paragraph before a short first word only.
  const std::string ragged = std::string(50, 'a') + " ends it.";
  for (const std::string next : {"The next paragraph goes on.", "Internationalisations go on here."}) {
    std::vector<TextLine> lines;
    for (int i = 0; i < 2; ++i)
      lines.push_back(text_line(1, 700.0f - 12.0f * static_cast<float>(i), std::string(80, 'a')));
    lines.push_back(text_line(1, 676, ragged));
    lines.push_back(text_line(1, 664, next));
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, ragged + "\n\n" + next), next.starts_with("The")) << out;
  }
}

TEST(LinesToMarkdown, ARightToLeftLineEndingShortAtTheLeftEndsItsParagraph) {
  // Hebrew lines flush right at 472, 400 wide (5 units a byte): a sentence
  // ends short at the left; the next line indented at the right, or at the
  // margin, starts a paragraph; a line short without its stop, or only a
  // little short before the margin, does not.
  const auto rtl_line = [](float y, const std::string& text, float right) {
    return text_line(1, y, text, Style{}, right - 5.0f * static_cast<float>(text.size()));
  };
  std::string full;
  for (int k = 0; k < 8; ++k) full += "שלום ";
  full += "עולם";
  std::string little_short;
  for (int k = 0; k < 7; ++k) little_short += "שלום ";
  little_short += "סוף.";
  struct Case {
    std::string last;
    float next_right;
    bool breaks;
  };
  const Case cases[] = {
      {"סוף המשפט.", 457, true},
      {"סוף המשפט.", 472, true},
      {"סוף בלי נקודה", 457, false},
      {little_short, 472, false},
  };
  const std::string next = "הפסקה הבאה מתחילה כאן וממשיכה.";
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    for (int i = 0; i < 2; ++i) lines.push_back(rtl_line(700.0f - 12.0f * static_cast<float>(i), full, 472));
    lines.push_back(rtl_line(676, c.last, 472));
    lines.push_back(rtl_line(664, next, c.next_right));
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, c.last + "\n\n" + next), c.breaks) << c.last << " " << c.next_right << "\n" << out;
  }
}

TEST(LinesToMarkdown, ARightToLeftParagraphSetFlushLeftEndsShortAtTheRight) {
  // Hebrew lines flush left at 72 (a writer's "start" that took the page's
  // left), ragged at the right: a sentence that ends well short of the
  // right edge ends its paragraph, a line ragged as wrapped lines are does
  // not; a flush-right reading would see every line end at the margin.
  std::string words;
  for (int k = 0; k < 7; ++k) words += "שלום ";
  const std::string full = words + "עולם";            // 72-427
  const std::string shorter = words.substr(9) + "עולם";  // 72-382
  const std::string next = "הפסקה הבאה מתחילה כאן.";
  struct Case {
    std::string last;
    bool breaks;
  };
  const Case cases[] = {{"סוף המשפט.", true}, {words + "סוף.", false}, {"סוף בלי נקודה", false}};
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    for (int i = 0; i < 3; ++i)
      lines.push_back(text_line(1, 700.0f - 12.0f * static_cast<float>(i), i == 1 ? shorter : full));
    lines.push_back(text_line(1, 664, c.last));
    lines.push_back(text_line(1, 652, next));
    lines.push_back(text_line(1, 640, shorter));
    const std::string out = render(lines);
    EXPECT_EQ(contains(out, c.last + "\n\n" + next), c.breaks) << c.last << "\n" << out;
  }
}

TEST(LinesToMarkdown, AFirstLineIndentStartsAParagraph) {
  // Lines 12 apart, the column 72-472. An indented line below a finished
  // sentence that ends short starts a paragraph, even below a paragraph of
  // one line; below a full line, a line in lower case, or inside a block
  // indented as a whole, it does not.
  const std::string full(80, 'a');
  struct Case {
    const char* name;
    std::vector<std::pair<float, std::string>> lines;  // x and text
    const char* expected;
  };
  const Case cases[] = {
      {"one line, then an indent",
       {{72, "A first paragraph of one line ends here."}, {87, "The next one begins " + std::string(60, 'b')},
        {72, full}, {72, "and ends."}},
       "A first paragraph of one line ends here.\n\nThe next one begins"},
      {"two indented one-line paragraphs, the second wrapping to the margin",
       {{72, full}, {72, "ends its sentence."}, {87, "A paragraph of one line."},
        {87, "Another begins at the indent " + std::string(40, 'c')}, {72, full}},
       "A paragraph of one line.\n\nAnother begins"},
      {"an indented one-line paragraph a little short, the next wrapping to the margin",
       {{72, full}, {72, "ends its sentence."}, {87, std::string(70, 'h') + "."},
        {87, "Another begins at the indent " + std::string(40, 'c')}, {72, full}},
       "h.\n\nAnother begins"},
      {"a line a little short above",
       {{72, full}, {72, std::string(75, 'g') + "."}, {87, "The next one begins " + std::string(60, 'b')},
        {72, full}},
       "g.\n\nThe next one begins"},
      {"a full line above",
       {{72, full}, {72, std::string(79, 'd') + "."}, {87, "Hanging text goes on here."}, {72, full}},
       "d. Hanging text"},
      {"a line in lower case",
       {{72, "A short sentence ends here."}, {87, "and a formula's tail goes on " + std::string(40, 'e')},
        {72, full}},
       "ends here. and a formula"},
      {"a block indented as a whole",
       {{72, full}, {72, "ends its sentence."}, {92, "First line of the block."},
        {92, "Second line of the block."}, {92, "Third line of the block."}},
       "First line of the block. Second line of the block."},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    float y = 700;
    for (const auto& [x, text] : c.lines) {
      lines.push_back(text_line(1, y, text, Style{}, x));
      y -= 12;
    }
    const std::string out = render(lines);
    EXPECT_TRUE(contains(out, c.expected)) << c.name << "\n" << out;
  }
}

TEST(LinesToMarkdown, PageMarkers) {
  auto o = options();
  o.page_markers = true;
  const std::string out =
      render({text_line(1, 700, "Text on the first page of it all."), text_line(2, 700, "Text on the second page, long enough to be prose.")}, o);
  EXPECT_TRUE(contains(out, "<!-- Page 1 -->\n\nText on the first page of it all.\n\n<!-- Page 2 -->\n\nText on"))
      << out;
}

TEST(LinesToMarkdown, StructureTreeRoles) {
  struct Tagged {
    const char* role;
    const char* text;
    const char* want;
  };
  // A list item takes the lines below it at its indent as continuations, so
  // it comes last.
  const std::vector<Tagged> tagged = {
      {"H1", "Tagged title line", "# Tagged title line\n\n"},
      {"BlockQuote", "a quoted sentence of some length", "> a quoted sentence of some length\n"},
      {"Caption", "A caption tagged as one", "A caption tagged as one\n\n"},
      {"Code", "x = compute(1);", "```\nx = compute(1);\n```\n"},
      {"Span", "plain words inside a span only", "plain words inside a span only"},
      {"LI", "a tagged item of a list", "- a tagged item of a list\n"},
  };
  markdown::StructRoles roles;
  std::vector<TextLine> lines;
  // Body lines 12 apart set the paragraph threshold well below the 40 that
  // separates the tagged lines.
  add_body(lines, 1, 760, 8);
  float y = 640;
  for (std::size_t i = 0; i < tagged.size(); ++i, y -= 40) {
    TextLine l = text_line(1, y, tagged[i].text);
    l.items[0].mcid = static_cast<std::int64_t>(i);
    roles[1][static_cast<std::int64_t>(i)] = markdown::struct_type_from_name(tagged[i].role);
    lines.push_back(std::move(l));
  }
  const std::string out = markdown::convert::lines_to_markdown(lines, options(), {}, {}, {}, {}, &roles);
  for (const auto& t : tagged) EXPECT_TRUE(contains(out, t.want)) << t.role << "\n" << out;
}

TEST(LinesToMarkdown, DropCapWithoutTargetKeepsItsLetter) {
  const std::string out = render({text_line(1, 700, "Q", Style{30}), text_line(1, 660, "Every Word Capitalised Here.")});
  EXPECT_TRUE(contains(out, "Q")) << out;
}

}  // namespace
}  // namespace folioscan::testing
