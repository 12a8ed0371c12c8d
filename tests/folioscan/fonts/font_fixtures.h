// Helpers of the font tests: the checked-in test programs, and one-page PDFs
// built around a font dictionary.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "folioscan/pdf/document.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::testing {

inline std::string test_program(const std::string& name) {
  std::ifstream in(std::string(VANTRELO_SOURCE_DIR) + "/tests/folioscan/fixtures/fonts/programs/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Objects 1-3 are the catalog, the page tree and a page whose one font /F1 is
// object 4; the caller sets 4 and what it refers to (from 5 on).
inline PdfBuilder one_font_pdf() {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F1 4 0 R >> >> >>");
  return b;
}

inline pdf::Document open_pdf(const PdfBuilder& b) {
  auto doc = pdf::Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(doc).value();
}

inline pdf::Object font_object(const pdf::Document& doc, std::uint32_t n = 4) {
  auto o = doc.object({n, 0});
  EXPECT_TRUE(o.ok());
  return o.ok() ? *o : pdf::Object();
}

inline pdf::FontMap page_font_map(const pdf::Document& doc) {
  auto pages = doc.pages();
  EXPECT_TRUE(pages.ok() && !pages->empty());
  auto fonts = doc.page_fonts((*pages)[0]);
  EXPECT_TRUE(fonts.ok());
  return fonts.ok() ? *fonts : pdf::FontMap{};
}

}  // namespace folioscan::testing
