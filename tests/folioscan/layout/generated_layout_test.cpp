// The layout of PDFs typeset on the spot with pdflatex (or written with
// PdfBuilder where LaTeX cannot say it), read through `folioscan dump-items
// --lines`, with the source text as the truth: column spans, the reading
// order of columns and titles, page-number stripping over a twenty-page
// document, a right-to-left page and a picture over two short columns.
#include <gtest/gtest.h>

#include "folioscan/support/typeset_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../pdf/pdf_builder.h"
#include "folioscan/pdf/typeset.h"

namespace {

namespace fs = std::filesystem;

// One text record of the dump: the page counted from 1, its position in PDF units and its text.
struct Line {
  std::uint32_t page;
  float x, y;
  std::string text;
};
// The parsed dump, filled by lay_out from three kinds of JSON record; a kind that is absent from
// the output leaves its container empty.
struct Layout {
  // For each page the (start, end) x pairs of its column spans, kept in the order the dump lists
  // them.
  std::map<std::uint32_t, std::vector<std::pair<float, float>>> columns;
  std::vector<Line> lines;
  // Stays empty when the dump has no such record, which the check with --keep-page-numbers relies
  // on.
  std::vector<std::uint32_t> pages_with_numbers;
};

// Each test puts a PDF into dir_, turns it into a Layout with lay_out and compares that with the
// text it was made from.
class GeneratedLayoutTest : public folioscan_test::TypesetDirTest {
 protected:
  GeneratedLayoutTest() : TypesetDirTest("folioscan-layout-") {}

  // The temporary stream is destroyed at the end of its statement, so the bytes are flushed and
  // the file closed before the path is handed to another process. Binary mode keeps newline
  // translation from shifting the byte offsets a PDF depends on.
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // Runs the built command through a shell and parses its standard output, one JSON object per
  // line. The path stands in single quotes, so it must hold none itself; flags are pasted in
  // unquoted and may be several words.
  static Layout lay_out(const fs::path& pdf, const std::string& flags = "") {
    const std::string cmd =
        std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan dump-items '" + pdf.string() + "' --lines " + flags;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    // EXPECT with an early return, because the ASSERT macros only work in functions that return
    // void.
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives the exit status, so a failing run marks the test as failed even though whatever
    // it printed is still parsed below.
    EXPECT_EQ(pclose(p), 0);
    Layout l;
    std::size_t start = 0;
    // Takes only lines that end in a newline; a last piece without one is ignored. A line that is
    // not valid JSON makes parse throw, which ends the test.
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
      const auto j = nlohmann::json::parse(out.substr(start, nl - start));
      // A record is told apart by the key it holds, and one with neither key is taken as a text
      // line, so it must then have page, x, y and text.
      if (j.contains("columns")) {
        for (const auto& c : j["columns"]) l.columns[j["page"]].emplace_back(c[0], c[1]);
      } else if (j.contains("pages_with_numbers")) {
        l.pages_with_numbers = j["pages_with_numbers"].get<std::vector<std::uint32_t>>();
      } else {
        l.lines.push_back({j["page"], j["x"], j["y"], j["text"]});
      }
    }
    return l;
  }

};

// Sentences that occur once each, so that their order can be checked.
std::vector<std::string> sentences(std::size_t n) {
  const char* nouns[] = {"river", "engine", "garden", "ledger", "harbour", "lantern", "meadow", "quarry"};
  const char* verbs[] = {"carries", "follows", "shelters", "measures", "crosses", "lights"};
  std::vector<std::string> out;
  // The number makes each sentence unique even where the words repeat: i = 9 gives "Item 10 says
  // the engine measures the engine again." The word after the number keeps "Item 1" from matching
  // inside "Item 10".
  for (std::size_t i = 0; i < n; ++i)
    out.push_back("Item " + std::to_string(i + 1) + " says the " + nouns[i % 8] + " " + verbs[i % 6] + " the " +
                  nouns[(i / 8) % 8] + " again.");
  return out;
}

std::string paragraphs(const std::vector<std::string>& s, std::size_t per_paragraph) {
  std::string tex;
  // A blank line, TeX's paragraph break, follows each full group: with 6 per paragraph it comes
  // after indexes 5, 11, 17 and so on. per_paragraph must not be 0, as it is a divisor.
  for (std::size_t i = 0; i < s.size(); ++i) tex += s[i] + (i % per_paragraph == per_paragraph - 1 ? "\n\n" : " ");
  return tex;
}

// Joins the lines with spaces and squeezes runs of them, so that a sentence broken over several
// lines can be found by a plain search. It does not rejoin hyphenated words, which is why the
// LaTeX sources carry kNoHyphens.
std::string reading_text(const Layout& l) {
  std::string t;
  for (const auto& line : l.lines) t += line.text + " ";
  std::string squeezed;
  for (char c : t)
    if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += c;
  return squeezed;
}

// How many of the sentences are found one after the other in the text.
std::size_t in_order(const std::string& text, const std::vector<std::string>& s) {
  // The search position moves only on a hit, so a missing sentence costs one count, while one read
  // too late hides those it jumps over: for sentences 1 2 3 4 in the text order 2 3 4 1 the result
  // is 1.
  std::size_t at = 0, found = 0;
  for (const auto& sentence : s) {
    const auto p = text.find(sentence, at);
    if (p == std::string::npos) continue;
    ++found;
    at = p + sentence.size();
  }
  return found;
}

// A penalty of 10000 forbids a break at a hyphen, and \sloppy lets the spaces stretch instead, so
// words stay whole at line ends.
const char* kNoHyphens = "\\hyphenpenalty=10000\\exhyphenpenalty=10000\\sloppy\n";

TEST_F(GeneratedLayoutTest, TwoColumnPage) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const auto s = sentences(90);
  const auto pdf = typeset("two", std::string("\\documentclass[twocolumn]{article}\\pagestyle{empty}") + kNoHyphens +
                                      "\\begin{document}\n" + paragraphs(s, 6) + "\\end{document}\n");
  ASSERT_FALSE(pdf.empty());
  const auto l = lay_out(pdf);
  // An ASSERT, since the spans are indexed next.
  ASSERT_EQ(l.columns.at(1).size(), 2u);
  // The gutter is LaTeX's column separation, 10 points left of the right
  // column; the spans meet at its centre (within a histogram bin).
  const float boundary = l.columns.at(1)[0].second;
  // Starts beyond any page, so that with no line in the right column the comparison below fails.
  float right_start = 1e9f;
  for (const auto& line : l.lines)
    if (line.x >= boundary) right_start = std::min(right_start, line.x);
  // Half of the 10 point separation: a right column starting at 310 wants a boundary between 303
  // and 307.
  EXPECT_NEAR(boundary, right_start - 5, 2.0f);
  // Once a line of the right column has come, no line of the left may follow.
  bool seen_right = false;
  for (const auto& line : l.lines) {
    ASSERT_EQ(line.page, 1u);
    if (line.x >= boundary) {
      seen_right = true;
    } else {
      EXPECT_FALSE(seen_right) << "left-column line after the right column: " << line.text;
    }
  }
  EXPECT_TRUE(seen_right);
  // In whole numbers this allows no loss at this size: 89 of 90 sentences give 8900 against 8910.
  EXPECT_GE(in_order(reading_text(l), s) * 100, s.size() * 99) << reading_text(l);
}

TEST_F(GeneratedLayoutTest, TitleAndAbstractOverTwoColumns) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const auto s = sentences(60);
  // The first six sentences form the abstract, so s[5] ends it and s[6] opens the body.
  const std::vector<std::string> abstract(s.begin(), s.begin() + 6), body(s.begin() + 6, s.end());
  const auto pdf = typeset(
      "title", std::string("\\documentclass[twocolumn]{article}\\pagestyle{empty}") + kNoHyphens +
                   "\\title{Quiet Rivers of the North}\\author{A. Writer}\\date{}\\begin{document}\n"
                   "\\twocolumn[\\begin{@twocolumnfalse}\\maketitle\\thispagestyle{empty}\\begin{abstract}" +
                   paragraphs(abstract, 6) + "\\end{abstract}\\vspace{1em}\\end{@twocolumnfalse}]\n" +
                   paragraphs(body, 8) + "\\end{document}\n");
  ASSERT_FALSE(pdf.empty());
  const auto l = lay_out(pdf);
  ASSERT_FALSE(l.lines.empty());
  EXPECT_EQ(l.lines.front().text, "Quiet Rivers of the North");
  const std::string text = reading_text(l);
  EXPECT_LT(text.find(s[5]), text.find(s[6])) << "abstract before the body";
  EXPECT_GE(in_order(text, s) * 100, s.size() * 99) << text;
}

TEST_F(GeneratedLayoutTest, ThreeColumnMulticol) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const auto s = sentences(75);
  const auto pdf = typeset("three", std::string("\\documentclass{article}\\usepackage{multicol}\\pagestyle{empty}") +
                                        kNoHyphens + "\\begin{document}\\begin{multicols}{3}\n" + paragraphs(s, 5) +
                                        "\\end{multicols}\\end{document}\n");
  ASSERT_FALSE(pdf.empty());
  const auto l = lay_out(pdf);
  EXPECT_EQ(l.columns.at(1).size(), 3u);
  EXPECT_GE(in_order(reading_text(l), s) * 100, s.size() * 99) << reading_text(l);
}

TEST_F(GeneratedLayoutTest, RunningHeadersAndFootersOfTwentyPages) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  std::string body;
  // Twelve sentences for each of the twenty pages, set as three paragraphs of four.
  const auto s = sentences(20 * 12);
  for (int p = 0; p < 20; ++p) {
    body += paragraphs(std::vector<std::string>(s.begin() + p * 12, s.begin() + p * 12 + 12), 4);
    // Page 7 gets a caption holding its own page number and, pushed to the foot by \vfill, a row
    // of bare numbers just above the footer; neither may be mistaken for a page number.
    if (p == 6) body += "\\vfill\n\\noindent Figure 7 shows the results.\\par\n\\noindent 12 \\hfill 34 \\hfill 56\n";
    body += "\\newpage\n";
  }
  const auto pdf = typeset(
      "furniture", std::string("\\documentclass[twoside]{article}"
                               "\\usepackage[top=1in,bottom=1in,footskip=0.4in,headsep=0.3in]{geometry}"
                               "\\usepackage{fancyhdr}\\pagestyle{fancy}\\fancyhf{}"
                               "\\fancyhead[LE,RO]{Journal of Examples \\thepage}"
                               "\\fancyfoot[C]{Page \\thepage\\ of 20}\\renewcommand{\\headrulewidth}{0pt}") +
                       kNoHyphens + "\\begin{document}\n" + body + "\\end{document}\n");
  ASSERT_FALSE(pdf.empty());
  const auto l = lay_out(pdf);
  std::vector<std::uint32_t> all;
  for (std::uint32_t p = 1; p <= 20; ++p) all.push_back(p);
  EXPECT_EQ(l.pages_with_numbers, all);
  bool figure = false, row = false;
  for (const auto& line : l.lines) {
    EXPECT_EQ(line.text.find("Page "), std::string::npos) << line.text;
    // A prefix test: a header may remain, but only with its number removed, so "Journal of
    // Examples 7" fails.
    if (line.text.rfind("Journal of Examples", 0) == 0) {
      EXPECT_EQ(line.text, "Journal of Examples");
    }
    figure = figure || line.text == "Figure 7 shows the results.";
    row = row || line.text == "12 34 56";
  }
  EXPECT_TRUE(figure);
  EXPECT_TRUE(row) << "a table row at the page foot keeps its numbers";
  EXPECT_EQ(in_order(reading_text(l), s), s.size());
  // With the numbers kept nothing is reported.
  EXPECT_TRUE(lay_out(pdf, "--keep-page-numbers").pages_with_numbers.empty());
}

// A Type0 font over Identity-H whose glyph codes map to Hebrew letters.
std::string hebrew_font_objects(folioscan::testing::PdfBuilder& b) {
  // Objects 5, 6 and 7 are taken here, and the page must name 5 as its font. Each glyph is 500
  // thousandths wide, 5 units at size 10.
  b.set(5, "<< /Type /Font /Subtype /Type0 /BaseFont /Hebrew /Encoding /Identity-H /DescendantFonts [6 0 R] "
           "/ToUnicode 7 0 R >>");
  b.set(6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Hebrew /CIDSystemInfo << /Registry (Adobe) "
           "/Ordering (Identity) /Supplement 0 >> /DW 500 >>");
  // Codes 1..22: alef..tav; code 23: space.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /H def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfrange <0001> <0016> <05D0> "
      "<0017> <0017> <0020> endbfrange endcmap CMapName currentdict /CMap defineresource pop end end";
  b.set_stream(7, "", cmap);
  return "";
}

TEST_F(GeneratedLayoutTest, RightToLeftTwoColumnPageReadsTheRightColumnFirst) {
  folioscan::testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
           "/Contents 4 0 R >>");
  hebrew_font_objects(b);
  // 30 lines a column, each line eight words of four letters. Every word of
  // the right column holds a bet (code 2), every word of the left a gimel (3).
  std::string content;
  // Column 0 is the right one, at x 330. A line has 32 letters and 7 spaces, 39 codes of 5 units
  // or 195 in all, so the left column spans 72 to 267 and 63 units stay free before the right.
  for (int col = 0; col < 2; ++col)
    for (int line = 0; line < 30; ++line) {
      std::string hex;
      for (int w = 0; w < 8; ++w) {
        char word[32];
        const int lead = col == 0 ? 2 : 3;
        // The other three letters use codes 4 to 21, so codes 2 and 3 mark the column without
        // doubt and none collides with the space, 23.
        std::snprintf(word, sizeof word, "%04X%04X%04X%04X", lead, 4 + (line % 18), 4 + (w % 18), 4 + ((line + w) % 18));
        hex += word;
        if (w < 7) hex += "0017";
      }
      const int x = col == 0 ? 330 : 72;
      content += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(720 - 12 * line) + " Td <" + hex +
                 "> Tj ET\n";
    }
  b.set_stream(4, "", content);
  const auto l = lay_out(write("hebrew.pdf", b.build()));
  ASSERT_EQ(l.columns.at(1).size(), 2u);
  // Thirty lines a column; rows joined across the gutter would give fewer.
  ASSERT_EQ(l.lines.size(), 60u);
  const std::string bet = "\xD7\x91", gimel = "\xD7\x92";
  for (std::size_t i = 0; i < 60; ++i) {
    const std::string& t = l.lines[i].text;
    const bool right = t.find(bet) != std::string::npos, left = t.find(gimel) != std::string::npos;
    EXPECT_TRUE(i < 30 ? right && !left : left && !right) << i << ": " << t;
  }
}

TEST_F(GeneratedLayoutTest, PictureOverTwoShortColumnsGivesTheRegionGraph) {
  // A 500 x 480 picture on a page 560 wide, four rows of two-column prose
  // under it (the highest 77 below the picture), then a closing line.
  folioscan::testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /Font << /F1 5 0 R >> "
           "/XObject << /Im1 6 0 R >> >> /Contents 4 0 R >>");
  b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.set_stream(6, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
               std::string(1, '\x80'));
  // The matrix stretches the unit square of the image to x 50 to 550 and y 300 to 780.
  std::string content = "q 500 0 0 480 50 300 cm /Im1 Do Q\n";
  content += "BT /F1 10 Tf 20 790 Td (Top left) Tj ET BT /F1 10 Tf 540 790 Td (right) Tj ET\n";
  const char* left[] = {"Left one reads on here", "Left two reads on here", "Left three reads on", "Left four reads on"};
  const char* right[] = {"Right one reads on here", "Right two reads on", "Right three reads on", "Right four reads on"};
  for (int r = 0; r < 4; ++r) {
    // Baselines at 223, 209, 195 and 181.
    const std::string y = std::to_string(223 - 14 * r);
    // Left and right are written alternately, so the order of the content stream differs from the
    // wanted one, which has the whole left column first.
    content += "BT /F1 10 Tf 40 " + y + " Td (" + left[r] + ") Tj ET BT /F1 10 Tf 330 " + y + " Td (" + right[r] +
               ") Tj ET\n";
  }
  content += "BT /F1 10 Tf 40 100 Td (The closing line of the page runs across it) Tj ET\n";
  b.set_stream(4, "", content);
  const auto l = lay_out(write("picture.pdf", b.build()));
  std::vector<std::string> texts;
  for (const auto& line : l.lines) texts.push_back(line.text);
  const std::vector<std::string> want = {"Top left right", "[Image: Im1]", "Left one reads on here",
                                         "Left two reads on here", "Left three reads on", "Left four reads on",
                                         "Right one reads on here", "Right two reads on", "Right three reads on",
                                         "Right four reads on", "The closing line of the page runs across it"};
  // Compares count, order and exact text at once, including the two pieces at y 790 joined into
  // one line.
  EXPECT_EQ(texts, want);
}

}  // namespace
