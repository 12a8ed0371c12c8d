// Pages whose text decodes keep their Markdown: a font naming glyphs by index
// at codes the page never shows, odd but readable words, a page drawn over
// with many shapes, a page whose one line is also every other page's, objects
// that stand a few bytes off their cross-reference offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/intake/convert_pdf_bytes.h"
#include "folioscan/pdf/pdf_builder.h"
#include "page_pdfs.h"

namespace folioscan {
namespace {

const std::string kTwoLines =
    "BT /F1 12 Tf 72 700 Td (The quick brown fox jumps over A lazy dog.) Tj 0 -16 Td "
    "(A second line of plain text follows here.) Tj ET";

// One page per content stream, every page with `font` as /F1.
testing::PdfBuilder pages_builder(const std::vector<std::string>& contents, const std::string& font) {
  testing::PdfBuilder b = testing::one_page_per_content(contents);
  b.set(4, font);
  return b;
}

std::string helvetica(const std::string& differences) {
  return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica" +
         (differences.empty() ? std::string() : " /Encoding << /Type /Encoding /Differences [" + differences + "] >>") +
         " >>";
}

// Glyph-index names at every printable code.
std::string every_code_by_index() {
  std::string d;
  for (int c = 32; c < 127; ++c) d += std::to_string(c) + " /g" + std::to_string(c + 1000) + " ";
  return d;
}

TEST(ReadablePages, GlyphIndexNamesCountOnlyWhereShownAndUndecoded) {
  struct Case {
    const char* name;
    std::string differences;
    bool needs_ocr;
  };
  const std::vector<Case> cases{
      {"no Differences", "", false},
      {"a glyph name at a code never shown", "3 /g1103", false},
      {"a character name at a code never shown", "3 /bullet", false},
      // "A" is shown three times among some eighty codes.
      {"a glyph-index name at a code shown a few times", "65 /g1103", false},
      {"glyph-index names at every code", every_code_by_index(), true},
  };
  for (const auto& c : cases) {
    const auto r = testing::converted(pages_builder({kTwoLines}, helvetica(c.differences)).build());
    ASSERT_EQ(r.pages.size(), 1u) << c.name;
    EXPECT_EQ(r.pages[0].needs_ocr, c.needs_ocr) << c.name;
    if (!c.needs_ocr) {
      EXPECT_NE(r.pages[0].markdown.find("quick brown fox"), std::string::npos) << c.name;
    }
  }
}

// A page of test data typed on a keyboard, in two tables: every glyph
// decodes, so the text is kept and the page is only listed as possibly
// garbled.
TEST(ReadablePages, KeyboardStringTablesAreKept) {
  const std::vector<std::string> words{"Ghfhbdhj", "Hjhjhh", "Dfgdfg", "Kjlkjl", "Bnmbnm", "Hjkhjk", "Fghfgh", "Jkljkl"};
  std::string content = "BT /F1 10 Tf 1 0 0 1 72 750 Tm (Test data for the login form) Tj ";
  int y = 720, n = 0;
  for (int table = 1; table <= 2; ++table) {
    content += "1 0 0 1 72 " + std::to_string(y) + " Tm (Table " + std::to_string(table) + ". Input values) Tj ";
    y -= 18;
    for (int row = 0; row < 14; ++row, y -= 14)
      for (int col = 0; col < 4; ++col)
        content += "1 0 0 1 " + std::to_string(72 + col * 120) + " " + std::to_string(y) + " Tm (" +
                   words[static_cast<std::size_t>(n++ * 5 % 8)] + ") Tj ";
    y -= 20;
  }
  const auto r = testing::converted(pages_builder({content + "ET"}, helvetica("")).build());
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_FALSE(r.pages[0].needs_ocr);
  EXPECT_NE(r.pages[0].markdown.find("Ghfhbdhj"), std::string::npos);
  EXPECT_NE(r.pages[0].markdown.find("Hjhjhh"), std::string::npos);
  EXPECT_EQ(r.odd_letter_pages, std::vector<std::uint32_t>{1});
}

// The same line at the top (or foot) of every page is a running head; on
// pages that hold nothing else it is the page's text.
TEST(ReadablePages, APageWhoseOnlyLineRepeatsKeepsIt) {
  for (const int y : {770, 400, 30}) {
    const std::string line =
        "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (Quarterly figures for the northern region) Tj ET";
    const auto r = testing::converted(pages_builder({line, line, line}, helvetica("")).build());
    ASSERT_EQ(r.pages.size(), 3u) << y;
    for (const auto& page : r.pages) {
      EXPECT_FALSE(page.needs_ocr) << y << " page " << page.page_index + 1;
      EXPECT_NE(page.markdown.find("Quarterly figures"), std::string::npos) << y << " page " << page.page_index + 1;
    }
  }
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Text over tens of thousands of shapes is text all the same.
TEST(ReadablePages, TextOverManyShapesIsKept) {
  std::string prose = "BT /F1 10 Tf 72 740 Td 14 TL ", labels = "BT /F1 6 Tf ", numbers = "BT /F1 4 Tf ";
  for (int i = 0; i < 40; ++i) prose += "(The shaded drawing beneath this line is a map of the site.) ' ";
  for (int i = 0; i < 400; ++i)
    labels += "1 0 0 1 " + std::to_string(40 + i % 20 * 27) + " " + std::to_string(60 + i / 20 * 34) + " Tm (R" +
              std::to_string(i) + ") Tj ";
  for (int i = 0; i < 900; ++i)
    numbers += "1 0 0 1 " + std::to_string(i % 30 * 20 + 2) + " " + std::to_string(i / 30 * 20 + 2) + " Tm (" +
               std::to_string(i + 1) + ") Tj ";
  std::string squares, grid;
  for (int i = 0; i < 50000; ++i)
    squares += std::to_string(i % 250 * 2.448) + " " + std::to_string(i / 250 * 3.96) + " 2.448 3.96 re\n";
  for (int i = 0; i <= 300; ++i)
    for (int j = 0; j < 300; ++j)
      grid += std::to_string(i * 2) + " " + std::to_string(j * 2) + " m " + std::to_string(i * 2) + " " +
              std::to_string(j * 2 + 2) + " l " + std::to_string(j * 2) + " " + std::to_string(i * 2) + " m " +
              std::to_string(j * 2 + 2) + " " + std::to_string(i * 2) + " l\n";
  struct Case {
    const char* name;
    std::string content;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"40 lines of prose over 50,000 squares", "0.9 g " + squares + "f 0 g " + prose + "ET", "map of the site"},
      {"400 labels over 50,000 touching squares", "0.8 g " + squares + "f 0 g " + labels + "ET", "R217"},
      {"900 labels over a 300 x 300 grid", grid + "S " + numbers + "ET", "617"},
  };
  for (const auto& c : cases) {
    const auto r = testing::converted(pages_builder({c.content}, helvetica("")).build());
    ASSERT_EQ(r.pages.size(), 1u) << c.name;
    EXPECT_FALSE(r.pages[0].needs_ocr) << c.name;
    EXPECT_NE(r.pages[0].markdown.find(c.expected), std::string::npos) << c.name;
  }
  // Shapes with a line or two of text are still drawn text.
  const auto drawn = testing::converted(
      pages_builder({squares + "f " + repeated("1 1 m 2 2 l ", 10000) + "S BT /F1 12 Tf 72 700 Td (Figure 3) Tj ET"},
                    helvetica(""))
          .build());
  ASSERT_EQ(drawn.pages.size(), 1u);
  EXPECT_TRUE(drawn.pages[0].needs_ocr);
}

// The bytes of `pdf` with `added` put in front of object `number`: every
// offset of the objects from there on points a few bytes short.
std::string with_bytes_before_object(std::string pdf, int number, const std::string& added) {
  const auto at = pdf.find("\n" + std::to_string(number) + " 0 obj");
  pdf.insert(at + 1, added);
  return pdf;
}

// Line ends rewritten in transit (LF to CR LF) between the header and the
// cross-reference data: each object stands further off its offset than the
// one before.
std::string with_crlf_objects(std::string pdf) {
  const auto table = pdf.find("\nxref\n");
  const auto to = table != std::string::npos ? table : pdf.rfind('\n', pdf.find(" 0 obj\n<< /Type /XRef"));
  const auto from = pdf.find("1 0 obj");
  std::string middle;
  for (char c : pdf.substr(from, to - from)) middle += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return pdf.substr(0, from) + middle + pdf.substr(to);
}

TEST(ReadablePages, ObjectsOffTheirOffsetsAreFoundByScanning) {
  const std::string second =
      "BT /F1 12 Tf 72 700 Td (The slow brown fox sleeps under a tree.) Tj 0 -16 Td (And the second page ends here.) Tj ET";
  const auto builder = pages_builder({kTwoLines, second}, helvetica(""));
  const std::string pdf = builder.build();
  const std::string streamed = builder.build_with_xref_stream();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"as written", pdf},
      {"a comment line before the first page", with_bytes_before_object(pdf, 10, "%x\n")},
      {"a comment line before the catalog", with_bytes_before_object(pdf, 1, "% edited\n")},
      {"white space before the font", with_bytes_before_object(pdf, 4, "\n\n\n")},
      {"line ends rewritten", with_crlf_objects(pdf)},
      // The pointer to a cross-reference stream moves with the objects.
      {"a cross-reference stream as written", streamed},
      {"a comment line before the first page, with a cross-reference stream",
       with_bytes_before_object(streamed, 10, "%x\n")},
      {"line ends rewritten, with a cross-reference stream", with_crlf_objects(streamed)},
  };
  for (const auto& c : cases) {
    const auto r = testing::converted(c.bytes);
    ASSERT_EQ(r.pages.size(), 2u) << c.name;
    EXPECT_TRUE(r.ocr_pages.empty()) << c.name;
    EXPECT_NE(r.pages[0].markdown.find("quick brown fox"), std::string::npos) << c.name;
    EXPECT_NE(r.pages[1].markdown.find("slow brown fox"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace folioscan
