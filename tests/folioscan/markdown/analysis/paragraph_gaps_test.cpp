// Paragraph starts from the line spacing of each block of lines.
#include "folioscan/markdown/analysis/paragraph_gaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/markdown_lines.h"

namespace folioscan::markdown::analysis {
namespace {

using layout::TextLine;
using testing::text_line;

// One line a letter of `shape`: its first line on top, each later letter the
// gap above it: "s" a line-spacing gap (13.5), "w" one and a half times
// that (19.5), "P" a paragraph gap (27), "n" a new page, "f" a footnote line
// (8 points, 9.5 below), "x" a gap of 3 (a raised first item).
std::vector<TextLine> lines_of(const std::string& shape, float size = 11) {
  std::vector<TextLine> out;
  float y = 700;
  std::uint32_t page = 1;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    float line_size = size;
    switch (shape[i]) {
      case 's': y -= 13.5f; break;
      case 'w': y -= 19.5f; break;
      case 'P': y -= 27; break;
      case 'n': ++page, y = 700; break;
      case 'f': y -= 9.5f, line_size = 8; break;
      case 'x': y -= 3; break;
      default: break;
    }
    out.push_back(text_line("line " + std::to_string(i), y, page, line_size));
  }
  return out;
}

// Where paragraphs start as conversion reads them, "|" for a start and "."
// elsewhere: a flagged line, or a gap beyond the document's threshold on one
// page (which bounds the blocks).
std::string starts_of(const std::vector<TextLine>& lines) {
  const float threshold = paragraph_threshold(lines, 11);
  const auto flags = gap_paragraph_starts(lines, threshold);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool far = i > 0 && lines[i].page == lines[i - 1].page && lines[i - 1].y - lines[i].y > threshold;
    EXPECT_FALSE(far && flags[i]) << i;
    out += flags[i] || far ? '|' : '.';
  }
  return out;
}

TEST(ParagraphGaps, GapsAboveTheLineSpacingStartParagraphs) {
  const struct {
    const char* shape;
    const char* starts;
  } cases[] = {
      // Minutes: paragraphs of one to three lines, their gaps the majority.
      {"-sPsPPsPsPPs", "..|.||.|.||."},
      // Lines at one gap that is no line spacing of the text (its lines run
      // on without ending a sentence): nothing stands out.
      {"-PPPPPP", "......."},
      // Ordinary paragraphs: line spacing almost everywhere.
      {"-sssssPssssss", "......|......"},
      // A page change begins a new block; its first line has no gap.
      {"-sPsPnsPsP", "..|.|..|.|"},
      // Footnotes at another size are a block of their own.
      {"-sPsPfff", "..|.|..."},
      // One and a half spacing with a few tighter gaps: the common gap is
      // the spacing, and the tighter ones split nothing.
      {"-wwwwswwwwsww", "............."},
      // A stray small gap is no line spacing.
      {"-sxsssss", "........"},
  };
  for (const auto& c : cases) EXPECT_EQ(starts_of(lines_of(c.shape)), c.starts) << c.shape;
}

// A letter's lines, gaps as `lines_of` draws them, one end a line: "F" a
// full line ending its sentence at the measure, "-" a full line that runs
// on, "." a short line ending its sentence, "x" a short line without a stop
// (a salutation).
std::vector<TextLine> letter_of(const std::string& gaps, const std::string& ends, float size = 11) {
  auto lines = lines_of(gaps, size);
  const std::string full(60, 'w');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = ends[i] == 'F' ? full + " ends." : ends[i] == '-' ? full + " runs"
                             : ends[i] == 'x' ? "Dear Sir and Madam," : "Ends here.";
    lines[i] = text_line(text, lines[i].y, lines[i].page, lines[i].items.front().font_size);
  }
  return lines;
}

TEST(ParagraphGaps, OneLineParagraphsApartByMoreThanTheFontsPitch) {
  const struct {
    const char* shape;
    const char* ends;
    const char* starts;
  } cases[] = {
      // A letter of one-line paragraphs, every gap a paragraph gap: twice
      // the pitch of a face that wraps no line here (1.2 times its size).
      {"-PPPPPP", "F......", "..|||||"},
      // The same with a paragraph of two lines: its step is the pitch.
      {"-PPPsPP", "F..-...", "..||.||"},
      // Below a short line without a stop (a salutation) or a full line
      // ending its sentence at the measure, no paragraph starts.
      {"-PPPPP", "F.x...", "..|.||"},
      // A page whose block has two gaps, too few to measure its own spacing.
      {"-PPPPPnPP", "F.....F..", "..||||..|"},
      // Lines at the pitch: nothing starts, even below a stop.
      {"-sssss", "F.....", "......"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(starts_of(letter_of(c.shape, c.ends)), c.starts) << c.shape << " " << c.ends;
  }
}

TEST(ParagraphGaps, OneAndAHalfSpacedTextBesideTighterBlocks) {
  // Body lines 19.5 apart; a source note of three lines 13 apart after a
  // gap beyond the threshold: each block keeps its own spacing.
  std::vector<TextLine> lines;
  float y = 700;
  for (int i = 0; i < 8; ++i, y -= 19.5f) lines.push_back(text_line("body", y, 1, 10.9f));
  y -= 30;
  for (int i = 0; i < 3; ++i, y -= 13) lines.push_back(text_line("note", y, 1, 10.9f));
  y -= 30;
  for (int i = 0; i < 8; ++i, y -= 19.5f) lines.push_back(text_line("body", y, 1, 10.9f));
  const auto flags = gap_paragraph_starts(lines, paragraph_threshold(lines, 10.9f));
  for (std::size_t i = 0; i < flags.size(); ++i) EXPECT_FALSE(flags[i]) << i;
}

TEST(ParagraphGaps, NoLinesOrDegenerateHeights) {
  EXPECT_TRUE(gap_paragraph_starts({}, 20).empty());
  auto lines = lines_of("-sssss");
  lines[3].y = std::nanf("");
  lines[4].items.clear();
  const auto flags = gap_paragraph_starts(lines, 20);
  EXPECT_EQ(flags.size(), lines.size());
  for (bool f : flags) EXPECT_FALSE(f);
}

}  // namespace
}  // namespace folioscan::markdown::analysis

namespace folioscan::markdown::analysis {
namespace {

using testing::ItemSpec;
using testing::make_line;

TEST(ParagraphGaps, ALabelInASideColumnStartsTheParagraphItStandsBeside) {
  // Body lines 12 apart in a column from x 168; labels in a side column
  // from 72, set at 8.5 points bold (or as the case says), the label's
  // lines at its own pitch between the body's lines.
  const ItemSpec end_of_paragraph{"and the nuts were held there.", 168};
  const ItemSpec body{"Every nut of the wheel is fitted by hand", 168};
  const struct {
    const char* name;
    std::vector<ItemSpec> label;  // on a line of its own, 7 above the next
    std::vector<ItemSpec> beside;  // items before the body's on the next line
    const char* above;            // the text of the line above the label
    bool starts;
    bool label_above = false;     // a label's first line beside the line above
  } cases[] = {
      {"a label of two lines, its second beside the body",
       {{"North count", 72, 8.5f, true}}, {{"Region", 72, 8.5f, true}}, "and the nuts were held there.", true},
      {"a label of one line beside the body", {}, {{"Region", 72, 8.5f, true}}, "and the nuts were held there.",
       true},
      {"a label above a sentence that runs on", {{"North count", 72, 8.5f, true}}, {}, "and the nuts were held",
       false},
      {"a margin's line number", {}, {{"15", 72, 8.5f}}, "and the nuts were held there.", false},
      {"a word in the body's style", {}, {{"Region", 72, 10}}, "and the nuts were held there.", false},
      {"the second line of a label beside the sentence above", {{"North count", 72, 8.5f, true}}, {},
       "and the nuts were held there.", false, true},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    float y = 700;
    for (int i = 0; i < 3; ++i, y -= 12) lines.push_back(make_line({body}, y));
    // The label's first line is read before the line it stands beside.
    if (c.label_above) lines.push_back(make_line({{"Gamma table", 72, 8.5f, true}}, y + 2));
    lines.push_back(make_line({{c.above, 168}}, y));
    const std::size_t label_index = lines.size();
    if (!c.label.empty()) lines.push_back(make_line(c.label, y - 7));
    std::vector<ItemSpec> first = c.beside;
    first.push_back(body);
    lines.push_back(make_line(first, y - 14));
    for (int i = 1; i < 3; ++i) lines.push_back(make_line({body}, y - 14 - 12.0f * static_cast<float>(i)));
    const auto flags = gap_paragraph_starts(lines, 40);
    EXPECT_EQ(flags[label_index], c.starts) << c.name;
    for (std::size_t i = 0; i < flags.size(); ++i)
      EXPECT_TRUE(i == label_index || !flags[i]) << c.name << " line " << i;
  }
}

}  // namespace
}  // namespace folioscan::markdown::analysis
