// The per-page pipeline of a conversion on PDFs made in the test: the page
// classes and the recognition verdict of each selected page, the selection's
// odd cases, and the document-wide table and column pages.
#include "folioscan/intake/convert_pdf_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folioscan/intake/convert_loaded_document.h"
#include "folioscan/intake/load_cascade.h"
#include "folioscan/pdf/pdf_builder.h"
#include "folioscan/pdf/typeset.h"
#include "folioscan/support/typeset_dir.h"
#include "page_pdfs.h"

namespace folioscan {
namespace {

namespace fs = std::filesystem;

// Joins n copies of s end to end; n of zero or less gives an empty string. Nothing is put between
// the copies, so s has to carry its own trailing space or separator.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Td puts the first line at y = 700 and TL sets a leading of 14. The ' operator moves down one
// leading before it shows its string, so the other two lines land at 686 and 672. Tests search the
// result for "annual budget" from the first line, so that phrase must stay on one line.
const std::string kProse =
    "BT /F1 11 Tf 72 700 Td 14 TL (The committee met on Tuesday to review the annual budget.) Tj "
    "(Members agreed that the library needs new shelves and longer opening hours.) ' "
    "(A final vote on the proposal is expected before the end of the month.) ' ET";
// The matrix stretches the unit square of the image over a 612 x 792 page. q and Q keep that
// scaling away from text appended after it, and the trailing space lets the next operator follow
// directly.
const std::string kFullPageImage = "q 612 0 0 792 0 0 cm /Im0 Do Q ";

// One page per content stream; every page has font /F1 (Helvetica, no
// ToUnicode), and the pages that draw it image /Im0 (2000 x 1500): an image
// in the resources counts whether drawn or not.
std::string pages_pdf(const std::vector<std::string>& contents) {
  // Objects 4 and 5 are filled in after the pages are laid out, so their numbers must match the
  // ones the page resources use for /F1 and /Im0. The image stream holds a single byte although
  // 2000 x 1500 gray samples would take 3,000,000, so tests can lean only on the declared size,
  // not on pixels.
  testing::PdfBuilder b = testing::one_page_per_content(contents);
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.set_stream(5, "/Type /XObject /Subtype /Image /Width 2000 /Height 1500 /ColorSpace /DeviceGray /BitsPerComponent 8",
               "\xFF");
  return b.build();
}

// Each case becomes a one-page PDF, and the page record is checked against the document-wide
// lists. Recognition and class are separate verdicts: a page with no text needs recognition yet
// has no class.
TEST(ConvertLoadedDocument, PageClassesAndRecognition) {
  struct Case {
    const char* name;
    std::string content;
    // In the order the conversion must report them; the first one is also the page's own class.
    // Empty means the page has no class at all.
    std::vector<std::string> classes;
    bool needs_ocr;
  };
  // In the second image case, 3 Tr selects the invisible rendering mode, so the text is there but
  // paints nothing. In the path case, 10,000 repeats of one m and one l make the 20,000 path
  // operators, and n ends the path without painting it.
  const std::vector<Case> cases{
      {"prose", kProse, {}, false},
      {"a big image alone", kFullPageImage, {"scanned"}, true},
      {"an image under invisible text", kFullPageImage + "BT /F1 12 Tf 3 Tr 72 700 Td (Hello world) Tj ET",
       {"invisible_text_layer", "scanned"}, true},
      // Few distinct letters shown: the text sample decides.
      {"20,000 paths with Type1 text", repeat("1 1 m 2 2 l ", 10000) + "n BT /F1 12 Tf 72 700 Td (Hello world) Tj ET",
       {"vector_text"}, true},
      {"no text at all", "", {}, true},
      {"white space only", "BT /F1 11 Tf 72 700 Td (   ) Tj ET", {}, true},
  };
  for (const auto& c : cases) {
    const auto r = testing::converted(pages_pdf({c.content}));
    // Fatal on a mismatch, because the next line indexes the first page.
    ASSERT_EQ(r.pages.size(), 1u) << c.name;
    const auto& page = r.pages[0];
    EXPECT_EQ(page.page_index, 0u) << c.name;
    EXPECT_EQ(page.needs_ocr, c.needs_ocr) << c.name;
    if (c.needs_ocr) {
      EXPECT_EQ(page.markdown, "") << c.name;
      // The list counts pages from 1 while page_index counts from 0, so index 0 appears here as 1.
      EXPECT_EQ(r.ocr_pages, std::vector<std::uint64_t>{1}) << c.name;
    } else {
      EXPECT_NE(page.markdown.find("annual budget"), std::string::npos) << c.name << ": " << page.markdown;
      EXPECT_TRUE(r.ocr_pages.empty()) << c.name;
    }
    // A page without a class is left out of page_classes altogether, rather than listed with an
    // empty set of words.
    if (c.classes.empty()) {
      EXPECT_FALSE(page.page_class) << c.name;
      EXPECT_TRUE(r.page_classes.empty()) << c.name;
    } else {
      EXPECT_EQ(page.page_class, c.classes.front()) << c.name;
      ASSERT_EQ(r.page_classes.size(), 1u) << c.name;
      EXPECT_EQ(r.page_classes[0].page, 1u) << c.name;
      EXPECT_EQ(r.page_classes[0].classes, c.classes) << c.name;
    }
  }
}

TEST(ConvertLoadedDocument, LetterSubstitutedProseIsKeptAsPossiblyGarbled) {
  // Prose with every letter moved three places on: English in shape, not in
  // letters. Every glyph decodes through the font's encoding, so nothing but
  // the letters speaks against the text: it is kept, and the page is listed
  // as possibly garbled.
  const std::vector<std::string> lines{
      "The river ran slowly past the old mill, and the children who lived in the village",
      "would walk along its banks every morning on their way to school. In the spring the",
      "water rose and covered the lower fields, so the farmers moved their sheep to the",
      "hills and waited for the floods to pass. Nobody remembered when the mill had last",
      "turned, but the story went that a miller once ground enough flour there to feed the",
      "whole valley through a long and bitter winter. Visitors came in the summer to paint"};
  std::string content = "BT /F1 11 Tf 72 720 Td 14 TL ";
  // Taken by value, since the loop below rewrites the letters in place and the source lines are
  // const.
  for (std::string line : lines) {
    for (char& ch : line) {
      // The remainder wraps the end of the alphabet: 'y' is 24, 24 + 3 = 27, and 27 % 26 = 1 gives
      // 'b'. A shifted lower-case letter stays lower case, so the next test cannot move it a
      // second time. Spaces and punctuation pass through unchanged.
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>('a' + (ch - 'a' + 3) % 26);
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>('A' + (ch - 'A' + 3) % 26);
    }
    // The line goes into a PDF string unescaped, so the sample text must hold no backslash or
    // unbalanced parenthesis.
    content += "(" + line + ") ' ";
  }
  content += "ET";
  // The second page is ordinary prose: it must stay out of the odd-letter list, which shows that
  // the verdict is made page by page.
  const auto r = testing::converted(pages_pdf({content, kProse}));
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_FALSE(r.pages[0].needs_ocr);
  EXPECT_FALSE(r.pages[0].page_class);
  // "The river" with each letter moved on by three: T, h, e become W, k, h. Finding it shows the
  // text came through as drawn, neither dropped nor corrected.
  EXPECT_NE(r.pages[0].markdown.find("Wkh ulyhu"), std::string::npos);
  EXPECT_EQ(r.odd_letter_pages, std::vector<std::uint32_t>{1});
}

TEST(ConvertLoadedDocument, Selections) {
  const std::string pdf = pages_pdf({kProse, kFullPageImage, kProse});
  // indices and needs_ocr run in parallel, one entry for each output page in selection order.
  // ocr_pages counts from 1, and class_entries is the expected length of page_classes.
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint32_t>> selection;
    std::vector<std::uint32_t> indices;
    std::vector<bool> needs_ocr;
    std::vector<std::uint64_t> ocr_pages;
    std::size_t class_entries;
  };
  // No selection means every page, while an empty one means none. Index 4 of a three-page document
  // still yields a record, left for recognition as page 5. Selecting page index 1 twice lists page
  // 2 twice in ocr_pages but once in page_classes. For 0xFFFFFFFF, adding 1 does not fit in 32
  // bits, so the page is marked for recognition but has no entry in ocr_pages.
  const std::vector<Case> cases{
      {"every page", std::nullopt, {0, 1, 2}, {false, true, false}, {2}, 1},
      {"an index past the last page", std::vector<std::uint32_t>{4}, {4}, {true}, {5}, 0},
      {"nothing selected", std::vector<std::uint32_t>{}, {}, {}, {}, 0},
      {"a page twice", std::vector<std::uint32_t>{1, 1}, {1, 1}, {true, true}, {2, 2}, 1},
      {"the largest index has no page number", std::vector<std::uint32_t>{0xFFFFFFFFu, 2}, {0xFFFFFFFFu, 2},
       {true, false}, {}, 0},
  };
  for (const auto& c : cases) {
    const auto r = testing::converted(pdf, c.selection);
    ASSERT_EQ(r.pages.size(), c.indices.size()) << c.name;
    for (std::size_t i = 0; i < r.pages.size(); ++i) {
      EXPECT_EQ(r.pages[i].page_index, c.indices[i]) << c.name;
      EXPECT_EQ(r.pages[i].needs_ocr, c.needs_ocr[i]) << c.name;
      // The document has three pages, so an index of 3 or more names no real page and can have no
      // class.
      if (c.indices[i] >= 3) {
        EXPECT_FALSE(r.pages[i].page_class) << c.name;
      }
    }
    EXPECT_EQ(r.ocr_pages, c.ocr_pages) << c.name;
    ASSERT_EQ(r.page_classes.size(), c.class_entries) << c.name;
    // A page selected twice has its class once.
    if (c.class_entries) {
      EXPECT_EQ(r.page_classes[0].classes, std::vector<std::string>{"scanned"}) << c.name;
    }
  }
}

// Each rendering of a text page selected more than once sees all its items:
// the page's lists are handed over only at the last one.
TEST(ConvertLoadedDocument, TextPageSelectedTwiceRendersTheSameEachTime) {
  const std::string pdf = pages_pdf({kProse, kFullPageImage, kProse});
  // The page converted alone is the reference for the repeated renderings. The checks on it
  // matter: were its text empty, the comparisons below would hold even if every rendering came out
  // empty.
  const auto once = testing::converted(pdf, std::vector<std::uint32_t>{2});
  ASSERT_EQ(once.pages.size(), 1u);
  ASSERT_FALSE(once.pages[0].needs_ocr);
  ASSERT_NE(once.pages[0].markdown.find("annual budget"), std::string::npos);
  // Page index 2 comes first, then again after another page, then twice in a row, so its items
  // must outlast both the first rendering and the work on page index 0.
  const auto r = testing::converted(pdf, std::vector<std::uint32_t>{2, 0, 2, 2});
  ASSERT_EQ(r.pages.size(), 4u);
  for (std::size_t i : {0u, 2u, 3u}) {
    EXPECT_FALSE(r.pages[i].needs_ocr) << i;
    EXPECT_EQ(r.pages[i].markdown, once.pages[0].markdown) << i;
  }
  EXPECT_EQ(r.pages[1].page_index, 0u);
  EXPECT_FALSE(r.pages[1].markdown.empty());
}

// Pages kept from the first pass and pages extracted again give one result:
// every page kept, none, or the first few.
TEST(ConvertLoadedDocument, KeptAndReextractedPagesConvertAlike) {
  std::vector<std::string> pages;
  // Nine pages with a varied layout: a running head numbered 41 to 49, body prose and a page
  // number at the foot. Pages 3, 6 and 9 also get a 20 pt heading, and page 5 a full-page image
  // beside its text.
  for (int p = 1; p <= 9; ++p) {
    std::string c = "BT /F1 9 Tf 72 760 Td (Annual Report of the Committee " + std::to_string(p + 40) + ") Tj ET " + kProse;
    c += "BT /F1 10 Tf 300 40 Td (" + std::to_string(p) + ") Tj ET";
    if (p % 3 == 0) c += " BT /F1 20 Tf 72 740 Td (Findings of part " + std::to_string(p) + ") Tj ET";
    if (p == 5) c += " " + kFullPageImage;
    pages.push_back(c);
  }
  const std::string pdf = pages_pdf(pages);
  auto loaded = intake::load_pdf_bytes(pdf);
  ASSERT_TRUE(loaded.ok());
  // Flattens a conversion into strings, one for each page followed by one for each of the three
  // page lists, so two runs can be compared with a single equality. The loaded document is shared
  // by all runs; only the byte budget for kept pages and the selection change.
  auto run = [&](std::size_t kept_bytes, const std::optional<std::vector<std::uint32_t>>& selection) {
    intake::ConversionSwitches switches;
    switches.kept_page_bytes = kept_bytes;
    auto r = intake::convert_loaded_document(loaded->document, loaded->page_count, selection, {}, switches);
    // A fatal assertion cannot be used in a lambda that returns a value, so a failure is recorded
    // here and an empty vector returned. The caller's check that all_kept is not empty stops the
    // test in that case.
    EXPECT_TRUE(r.ok());
    std::vector<std::string> out;
    if (!r.ok()) return out;
    for (const auto& page : r->pages)
      out.push_back(std::to_string(page.page_index) + (page.needs_ocr ? " ocr " : " ") + page.markdown);
    // The recognition pages are 64-bit and the other two lists 32-bit; copying them into a 32-bit
    // vector gives the braced list one element type.
    for (auto list : {r->table_pages, r->multi_column_pages, std::vector<std::uint32_t>(r->ocr_pages.begin(), r->ocr_pages.end())}) {
      std::string s;
      for (auto p : list) s += std::to_string(p) + ",";
      out.push_back(s);
    }
    return out;
  };
  // Besides the whole document, a selection that is out of order, names index 6 twice and includes
  // 20, which lies past the ninth page.
  for (const auto& selection : {std::optional<std::vector<std::uint32_t>>{},
                                std::optional<std::vector<std::uint32_t>>{std::vector<std::uint32_t>{6, 2, 6, 20}}}) {
    // The run with the default budget sets the expected result. A budget of 0 keeps no page, so it
    // takes the path that extracts each one again.
    const auto all_kept = run(intake::kKeptPageBytes, selection);
    ASSERT_FALSE(all_kept.empty());
    EXPECT_NE(all_kept.front().find("annual budget"), std::string::npos);
    EXPECT_EQ(run(0, selection), all_kept);
    EXPECT_EQ(run(5000, selection), all_kept) << "the first pages kept, the others extracted again";
  }
}

// Lines of body text 14 apart from y = 700 down, at 11 pt.
std::string body_lines(const std::vector<std::string>& lines) {
  // The ' operator steps down before it shows, so the first string is drawn at 686, the next at
  // 672. An empty string still uses up a step and so leaves a gap between paragraphs. Strings are
  // not escaped.
  std::string c = "BT /F1 11 Tf 72 700 Td 14 TL ";
  for (const auto& l : lines) c += "(" + l + ") ' ";
  return c + "ET";
}

// The first page's body stops in mid-sentence at "office of the", with a small note below it. The
// head of the next page must move up into that paragraph, ahead of the note, and vanish from where
// it was.
TEST(ConvertLoadedDocument, ParagraphCutByAPageBreakGoesOnAtTheNextPage) {
  const std::string foot = body_lines({"The survey covered every district of the region and asked residents",
                                       "about transport, housing and the services they use most often during",
                                       "an ordinary week, and the answers were counted by the office of the"}) +
                           " BT /F1 8 Tf 72 600 Td (1 The survey was run by post in the spring.) Tj ET";
  // The second paragraph opens with a first-line indent.
  const std::string head =
      "BT /F1 11 Tf 72 700 Td (county council before the report was written in the autumn.) Tj "
      "15 -14 Td (A second paragraph opens after the first one has ended and) Tj "
      "-15 -14 Td (it goes on for one more line of the same words set out again.) Tj "
      "0 -14 Td (And a third line of the same paragraph reaches the margin.) Tj ET";
  // The same content serves as pages two and three, so the joins differ only by what comes before:
  // an unfinished sentence in one case, a finished one in the other.
  const std::string pdf = pages_pdf({foot, head, head});
  auto loaded = intake::load_pdf_bytes(pdf);
  ASSERT_TRUE(loaded.ok());
  auto run = [&](const std::optional<std::vector<std::uint32_t>>& selection, std::vector<std::string>* streamed) {
    intake::PageSink sink;
    // The markdown is copied at the moment the page is handed over, so a join made after that
    // would show up as a difference from the returned list.
    if (streamed) sink = [&](PageMarkdown& page) { streamed->push_back(page.markdown); };
    auto r = intake::convert_loaded_document(loaded->document, loaded->page_count, selection, {}, {}, sink);
    EXPECT_TRUE(r.ok());
    std::vector<std::string> out;
    if (r.ok())
      for (const auto& page : r->pages) out.push_back(page.markdown);
    return out;
  };
  std::vector<std::string> streamed;
  const auto pages = run(std::nullopt, &streamed);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(streamed, pages) << "the streamed pages read as the whole list";
  // The sentence goes on at the next page's head; the note stays after it.
  EXPECT_NE(pages[0].find("office of the county council before the report was written in the autumn.\n\n1 The survey"),
            std::string::npos)
      << pages[0];
  // The text is moved, not copied: its old page must no longer hold it.
  EXPECT_EQ(pages[1].find("county council"), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("A second paragraph"), std::string::npos) << pages[1];
  // The second page's last paragraph ends its sentence: the third page's
  // head stays there.
  EXPECT_EQ(pages[2].rfind("county council", 0), 0u) << pages[2];
  // A page left out of the selection joins nothing.
  const auto apart = run(std::vector<std::uint32_t>{0, 2}, nullptr);
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_EQ(apart[0].find("county council"), std::string::npos) << apart[0];
  EXPECT_EQ(apart[1].rfind("county council", 0), 0u) << apart[1];
}

// A paragraph that fills the middle page of three is one paragraph on the
// page it starts on, its note after it; the pages stream in their order.
TEST(ConvertLoadedDocument, AParagraphFillingAPageJoinsThreePages) {
  const std::string first = body_lines({"The survey covered every district of the region and asked residents",
                                        "about transport, housing and the services they use most often during",
                                        "an ordinary week, and the answers were counted by the office of the"}) +
                            " BT /F1 8 Tf 72 600 Td (1 The survey was run by post in the spring.) Tj ET";
  // No line here ends a sentence and there is no second paragraph, so the whole page belongs to
  // the paragraph begun before it, and that paragraph is still open at its foot.
  const std::string middle = body_lines({"county council and its staff, who read every form that came back to",
                                         "them over the summer and entered the answers into the records that",
                                         "the council keeps for its planning work, before they were checked by"});
  // The empty string leaves a blank line, which marks where the joined paragraph ends and the next
  // one begins.
  const std::string last = body_lines({"the statistics unit in the autumn, when the report was written.", "",
                                       "A second paragraph opens after the first one has ended and goes on",
                                       "for one more line of the same words set out again to the margin."});
  auto loaded = intake::load_pdf_bytes(pages_pdf({first, middle, last}));
  ASSERT_TRUE(loaded.ok());
  std::vector<std::string> streamed;
  intake::PageSink sink = [&](PageMarkdown& page) { streamed.push_back(page.markdown); };
  auto r = intake::convert_loaded_document(loaded->document, loaded->page_count, std::nullopt, {}, {}, sink);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->pages.size(), 3u);
  std::vector<std::string> pages;
  for (const auto& page : r->pages) pages.push_back(page.markdown);
  // The first page's text is complete only once the head of the third has been joined, so equality
  // here also means the sink did not get page one too early.
  EXPECT_EQ(streamed, pages);
  EXPECT_NE(pages[0].find("office of the county council and its staff"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("checked by the statistics unit in the autumn, when the report was written.\n\n1 The survey"),
            std::string::npos)
      << pages[0];
  // The word occurs twice on the middle page as drawn, so its absence shows that both the first
  // and the last line have moved.
  EXPECT_EQ(pages[1].find("council"), std::string::npos) << pages[1];
  EXPECT_EQ(pages[2].rfind("A second paragraph", 0), 0u) << pages[2];
}

// The PDF pdflatex makes of `source` (run twice, for a contents list); empty
// when it does not typeset.
std::string typeset(const std::string& source) { return folioscan_test::typeset_bytes(source, 2).pdf; }

// Each paragraph is the sentence three times over, and the blank line after it is what ends a
// paragraph in TeX.
std::string prose_paragraphs(int n) {
  const std::string sentence =
      "The survey covered every district of the region and asked residents about transport, housing and the "
      "services they use most often during an ordinary week. ";
  std::string out;
  for (int i = 0; i < n; ++i) out += repeat(sentence, 3) + "\n\n";
  return out;
}

TEST(ConvertLoadedDocument, TwoColumnPageWithATable) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  // Numbers that run neither up nor by page keep the table from reading as
  // a contents list.
  std::string rows = "Region & Homes & Share & Trend \\\\ \\hline\n";
  int i = 0;
  for (const char* name : {"North", "South", "East", "West", "Centre", "Coast", "Hills", "Lakes"}) {
    // The first row reads North, 900, 31.5, +2 and the last Lakes, 1159, 24.5, +9: the second
    // column rises by 37 a row while the third falls by 1.
    rows += std::string(name) + " & " + std::to_string(900 + 37 * i) + " & " + std::to_string(31 - i) + ".5 & +" +
            std::to_string(i + 2) + " \\\\ \\hline\n";
    ++i;
  }
  const std::string pdf = typeset("\\documentclass[twocolumn]{article}\\pagestyle{empty}\\begin{document}\n" +
                                  prose_paragraphs(3) + "\\begin{tabular}{|l|r|r|r|}\\hline\n" + rows +
                                  "\\end{tabular}\n\n" + prose_paragraphs(5) + "\\end{document}\n");
  ASSERT_FALSE(pdf.empty()) << "the source did not typeset";
  // Found with no page selected too: the scans cover the whole document.
  for (const auto& selection : {std::optional<std::vector<std::uint32_t>>{},
                                std::optional<std::vector<std::uint32_t>>{std::vector<std::uint32_t>{}}}) {
    // With the empty selection no page is rendered, yet the table and column lists must be the
    // same as for the whole document.
    const auto r = testing::converted(pdf, selection);
    EXPECT_EQ(r.table_pages, std::vector<std::uint32_t>{1});
    EXPECT_EQ(r.multi_column_pages, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(r.has_tables_or_columns);
  }
}

TEST(ConvertLoadedDocument, ContentsListsAreNoTables) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  std::string body;
  for (const char* title : {"Introduction and scope", "Methods and materials", "Results of the survey",
                            "Discussion of findings", "Conclusions and outlook"})
    body += "\\newpage\\section{" + std::string(title) + "}Some text of the section.\n";
  // tocloft is loaded to give section entries dotted leaders, which the article class leaves out
  // by default. That yields rows of title, dots and page number, a shape close to a two-column
  // table.
  const std::string pdf = typeset(
      "\\documentclass{article}\\usepackage{tocloft}\\pagestyle{empty}"
      "\\renewcommand{\\cftsecleader}{\\cftdotfill{\\cftdotsep}}\\begin{document}\\tableofcontents\n" +
      body + "\\end{document}\n");
  ASSERT_FALSE(pdf.empty()) << "the source did not typeset";
  const auto r = testing::converted(pdf);
  // The contents page and the five sections, the list read as text.
  ASSERT_EQ(r.pages.size(), 6u);
  // Shows that the list really was typeset on the first page; with an empty contents page the
  // checks below would prove nothing.
  EXPECT_NE(r.pages[0].markdown.find("Results of the survey"), std::string::npos) << r.pages[0].markdown;
  EXPECT_TRUE(r.table_pages.empty());
  EXPECT_TRUE(r.multi_column_pages.empty());
  EXPECT_FALSE(r.has_tables_or_columns);
}

}  // namespace
}  // namespace folioscan
