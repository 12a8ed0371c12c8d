// Extraction of PDFs made on the spot by LaTeX, XeLaTeX and qpdf (and one
// written by hand for Tc and Tw), checked against the source text and against
// the word boxes of `pdftotext -bbox`. Each case is skipped when its tool is
// missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../pdf/pdf_builder.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/typeset.h"

namespace folioscan::extractor {
namespace {

namespace fs = std::filesystem;

// pdftotext and we agree on word starts to this many points.
constexpr float kBoxTolerance = 0.5f;

// Gives each test a scratch directory of its own, where the TeX sources, the PDFs and the
// pdftotext output all go. The fixture is built anew for every test, so no files are shared
// between tests.
class GeneratedPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The random number and the clock reading together keep test processes running at the same
    // time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("folioscan-gen-" + std::to_string(rd()) + "-" +
                                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code argument remove_all reports a failure there instead of throwing, so
    // leftover files do not turn a passing test into a failing one.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs `engine` over `tex`; the path of the PDF, or empty when it failed.
  fs::path typeset(const std::string& engine, const std::string& name, const std::string& tex) {
    // The temporary stream closes at the end of this statement, so the source is fully written
    // before the engine reads it.
    std::ofstream(dir_ / (name + ".tex")) << tex;
    // TeX writes its output to the current directory, hence the cd. The two options stop it from
    // waiting for input on an error and make it exit with a failure status instead.
    const std::string cmd = "cd '" + dir_.string() + "' && " + engine +
                            " -interaction=nonstopmode -halt-on-error " + name + ".tex >/dev/null 2>&1";
    // Callers must assert that the path is not empty before they use it.
    if (std::system(cmd.c_str()) != 0) return {};
    return dir_ / (name + ".pdf");
  }

  // Binary mode keeps the bytes as built; a newline translation would shift the offsets a PDF's
  // cross-reference table relies on.
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  fs::path dir_;
};

struct Word {
  std::string text;
  float x0, y0, x1, y1;  // pdftotext's frame: y down from the top
};

// Reads the words of all pages into one list, without page numbers. The exit status is not
// checked: if the tool writes nothing, the list stays empty and expect_boxes_match stops on that.
// page_height takes the first page's height, and keeps its old value when no page element is
// found.
std::vector<Word> pdftotext_words(const fs::path& pdf, const fs::path& out, float& page_height) {
  std::system(("pdftotext -bbox '" + pdf.string() + "' '" + out.string() + "' >/dev/null 2>&1").c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string html = ss.str();
  std::smatch m;
  if (std::regex_search(html, m, std::regex(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re"))) page_height = std::stof(m[2]);
  std::vector<Word> words;
  std::regex re(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it) {
    std::string t = (*it)[5];
    // Turns the entities in the HTML output back into characters, so that words compare equal to
    // extracted text. Each replacement shortens the string, so the inner loop ends.
    for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
      for (std::size_t p; (p = t.find(from)) != std::string::npos;) t.replace(p, from.size(), to);
    words.push_back(Word{t, std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3]), std::stof((*it)[4])});
  }
  return words;
}

// Opens the document, scans its character maps and hands both to the page extraction. ASSERT
// macros only work in functions returning void, so a failure is recorded with EXPECT and an empty
// extraction is returned, which the caller's own checks then run against.
DocumentExtraction extract(const fs::path& pdf) {
  auto doc = pdf::Document::open_file(pdf);
  EXPECT_TRUE(doc.ok());
  if (!doc.ok()) return {};
  auto maps = fonts::tounicode::scan_document_char_maps(*doc);
  auto r = extract_page_text(*doc, maps, DriverOptions{});
  EXPECT_TRUE(r.ok());
  return r.ok() ? std::move(*r) : DocumentExtraction{};
}

// Ends each text item with a newline, so a phrase found in the result lies within one item. The
// searches in the tests therefore also check that a line was not split up.
std::string all_text(const DocumentExtraction& e) {
  std::string out;
  for (const auto& it : e.items)
    if (it.kind == common::TextItemKind::Text) out += it.text + "\n";
  return out;
}

// Every text item of the first page starts where a pdftotext word with its
// first word's text starts, and its baseline lies inside that word's box.
void expect_boxes_match(const DocumentExtraction& e, const fs::path& pdf, const fs::path& html) {
  float page_h = 0;
  auto words = pdftotext_words(pdf, html, page_h);
  ASSERT_FALSE(words.empty());
  std::size_t checked = 0;
  for (const auto& it : e.items) {
    // Only page 1 is compared, because page_h is the first page's height. Rotated items are left
    // out, as their origin is not the left edge of an upright word box.
    if (it.kind != common::TextItemKind::Text || it.page != 1 || it.rotation != 0) continue;
    std::string first(chars::trim(it.text));
    first = first.substr(0, first.find(' '));
    if (first.empty()) continue;
    // Candidates are words where one text is a prefix of the other, since the two tools may break
    // words at different places. Among them the nearest start in x wins; y plays no part in the
    // choice and is checked afterwards.
    const Word* best = nullptr;
    for (const auto& w : words)
      if ((w.text.rfind(first, 0) == 0 || first.rfind(w.text, 0) == 0) &&
          (!best || std::fabs(w.x0 - it.x) < std::fabs(best->x0 - it.x)))
        best = &w;
    ASSERT_NE(best, nullptr) << it.text;
    EXPECT_NEAR(best->x0, it.x, kBoxTolerance) << it.text;
    // Flips the box into the y-up frame of the items. On a page 792 high, a word from yMin 80 to
    // yMax 95 spans 697 to 712, so a baseline at 700 passes.
    EXPECT_GE(it.y, page_h - best->y1 - kBoxTolerance) << it.text;
    EXPECT_LE(it.y, page_h - best->y0 + kBoxTolerance) << it.text;
    ++checked;
  }
  // Without this the test would pass when every item had been skipped by the filters above.
  EXPECT_GT(checked, 0u);
}

TEST_F(GeneratedPdfTest, LatexParagraphFootnoteUnderlineAndStrike) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  FOLIOSCAN_NEEDS_TOOL("pdftotext");
  auto pdf = typeset("pdflatex", "para", R"(\documentclass{article}
\pagestyle{empty}
\newcommand\strike[1]{\leavevmode\setbox0\hbox{#1}\rlap{\rule[0.6ex]{\wd0}{0.4pt}}#1}
\begin{document}
We find the office affine, with AVAWAY kerning.\footnote{A note.}

Some \underline{underlined} words.

\vspace{1cm}
\strike{Struck through.}
\end{document}
)");
  ASSERT_FALSE(pdf.empty());
  auto e = extract(pdf);
  const std::string text = all_text(e);
  // The footnote mark has to arrive as a superscript one, attached to the end of its sentence.
  EXPECT_NE(text.find("We find the office affine, with AVAWAY kerning.\u00B9"), std::string::npos) << text;
  bool under = false, struck = false;
  for (const auto& it : e.items) {
    if (it.text.find("underlined") != std::string::npos) under = it.underline;
    if (it.text.find("Struck") != std::string::npos) struck = it.strikethrough;
  }
  EXPECT_TRUE(under) << text;
  EXPECT_TRUE(struck) << text;
  expect_boxes_match(e, pdf, dir_ / "para.html");
}

TEST_F(GeneratedPdfTest, HandWrittenCharAndWordSpacing) {
  FOLIOSCAN_NEEDS_TOOL("pdftotext");
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R >>");
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  // Tc and Tw outlast ET, so the later lines also carry the 1.5 points per character. TJ numbers
  // are thousandths of the font size, subtracted from the position: at 12 points -80 opens 0.96,
  // -300 opens 3.6 and 250 moves back 3. Only the -300 gap may become a space.
  b.set_stream(5, "",
               "BT /F1 12 Tf 72 700 Td 1.5 Tc (Spaced letters) Tj ET "
               "BT /F1 12 Tf 72 650 Td 6 Tw (Wide word gaps here) Tj ET "
               "BT /F1 12 Tf 72 600 Td [(Kerned) -80 (text) -300 (with) 250 (moves)] TJ ET");
  auto pdf = write("spacing.pdf", b.build());
  auto e = extract(pdf);
  const std::string text = all_text(e);
  EXPECT_NE(text.find("Spaced letters"), std::string::npos) << text;
  EXPECT_NE(text.find("Wide word gaps here"), std::string::npos) << text;
  EXPECT_NE(text.find("Kernedtext withmoves"), std::string::npos) << text;
  expect_boxes_match(e, pdf, dir_ / "spacing.html");
}

// qpdf places the overlay page as a form XObject, so its text is reached only by following the
// form from the page's content. The 5cm of space keeps the stamp clear of the base text.
TEST_F(GeneratedPdfTest, OverlaidPageIsAFormXObject) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  FOLIOSCAN_NEEDS_TOOL("qpdf");
  FOLIOSCAN_NEEDS_TOOL("pdftotext");
  auto base = typeset("pdflatex", "base", "\\documentclass{article}\\pagestyle{empty}\\begin{document}Base page words.\\end{document}");
  auto over = typeset("pdflatex", "over",
                      "\\documentclass{article}\\pagestyle{empty}\\begin{document}\\vspace*{5cm}Overlay stamp text.\\end{document}");
  ASSERT_FALSE(base.empty());
  ASSERT_FALSE(over.empty());
  const fs::path out = dir_ / "overlaid.pdf";
  ASSERT_EQ(std::system(("qpdf '" + base.string() + "' --overlay '" + over.string() + "' -- '" + out.string() + "'").c_str()), 0);
  auto e = extract(out);
  const std::string text = all_text(e);
  EXPECT_NE(text.find("Base page words."), std::string::npos) << text;
  EXPECT_NE(text.find("Overlay stamp text."), std::string::npos) << text;
  expect_boxes_match(e, out, dir_ / "overlaid.html");
}

// pdflscape sets the text sideways and marks the page as rotated. The extraction has to record a
// rotation for page 1 and return items that read as upright.
TEST_F(GeneratedPdfTest, LandscapePageIsTurnedUpright) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  auto pdf = typeset("pdflatex", "land", R"(\documentclass{article}
\usepackage{pdflscape}
\pagestyle{empty}
\begin{document}
\begin{landscape}
First sideways line of text.

Second sideways line of text.
\end{landscape}
\end{document}
)");
  ASSERT_FALSE(pdf.empty());
  auto e = extract(pdf);
  ASSERT_TRUE(e.page_rotations.count(1));
  const std::string text = all_text(e);
  const auto first = text.find("First sideways line of text.");
  const auto second = text.find("Second sideways line of text.");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  // Shows that the two lines keep their reading order after the turn.
  EXPECT_LT(first, second);
  for (const auto& it : e.items) EXPECT_EQ(it.rotation, 0) << it.text;
}

// \TeXXeTstate=1 switches on the right-to-left primitives that \beginR and \endR need. The
// expected string is in logical order, the order in which the source is typed, and has to come out
// as one item.
TEST_F(GeneratedPdfTest, XelatexHebrewLineInReadingOrder) {
  FOLIOSCAN_NEEDS_TOOL("xelatex");
  auto pdf = typeset("xelatex", "hebrew", R"(\documentclass{article}
\usepackage{fontspec}
\setmainfont{DejaVu Sans}
\pagestyle{empty}
\TeXXeTstate=1
\begin{document}
\beginR שלום עולם יפה\endR
\end{document}
)");
  ASSERT_FALSE(pdf.empty()) << "xelatex did not typeset the Hebrew line";
  auto e = extract(pdf);
  EXPECT_NE(all_text(e).find("שלום עולם יפה"), std::string::npos) << all_text(e);
}

// Link items carry their target in uri, while form fields carry name and value joined in text.
TEST_F(GeneratedPdfTest, HyperlinksAndFormFields) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  auto pdf = typeset("pdflatex", "links", R"(\documentclass{article}
\usepackage{hyperref}
\pagestyle{empty}
\begin{document}
See \href{https://example.org/page}{the site} or \href{mailto:someone@example.org}{mail}.
\begin{Form}
\TextField[name=city,value=Paris,width=4cm]{City}
\end{Form}
\end{document}
)");
  ASSERT_FALSE(pdf.empty());
  auto e = extract(pdf);
  std::vector<std::string> links, fields;
  for (const auto& it : e.items) {
    if (it.kind == common::TextItemKind::Link) links.push_back(it.uri);
    if (it.kind == common::TextItemKind::FormField) fields.push_back(it.text);
  }
  // Comparing whole vectors checks number and order too, so a link reported twice would fail.
  EXPECT_EQ(links, (std::vector<std::string>{"https://example.org/page", "mailto:someone@example.org"}));
  EXPECT_EQ(fields, (std::vector<std::string>{"city: Paris"}));
}

}  // namespace
}  // namespace folioscan::extractor
