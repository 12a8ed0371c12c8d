// Pages whose text decodes keep their Markdown: a font naming glyphs by index
// at codes the page never shows, odd but readable words, a page drawn over
// with many shapes, a page whose one line is also every other page's, objects
// that stand a few bytes off their cross-reference offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/intake/convert_pdf_bytes.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan {
namespace {

const std::string kTwoLines =
    "BT /F1 12 Tf 72 700 Td (The quick brown fox jumps over A lazy dog.) Tj 0 -16 Td "
    "(A second line of plain text follows here.) Tj ET";

// One page per content stream, every page with font 4 as /F1.
testing::PdfBuilder pages_builder(const std::vector<std::string>& contents, const std::string& font) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const int page = 10 + 2 * static_cast<int>(i);
    kids += std::to_string(page) + " 0 R ";
    b.set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
                "/Contents " + std::to_string(page + 1) + " 0 R >>");
    b.set_stream(page + 1, "", contents[i]);
  }
  b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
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

ConversionResult convert(const std::string& pdf) {
  auto r = convert_pdf_bytes(pdf, std::nullopt);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().fmt());
  return r.ok() ? std::move(r).value() : ConversionResult{};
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
    const auto r = convert(pages_builder({kTwoLines}, helvetica(c.differences)).build());
    ASSERT_EQ(r.pages.size(), 1u) << c.name;
    EXPECT_EQ(r.pages[0].needs_ocr, c.needs_ocr) << c.name;
    if (!c.needs_ocr) {
      EXPECT_NE(r.pages[0].markdown.find("quick brown fox"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace folioscan
