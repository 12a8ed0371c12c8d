/*
 * Builds a PDF with one Letter-size page per content string and runs PDF bytes through the
 * converter, reporting a failed conversion as a test failure.
 */
#include "page_pdfs.h"

#include <gtest/gtest.h>

namespace folioscan::testing {

PdfBuilder one_page_per_content(const std::vector<std::string>& contents) {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    // Each page takes two object numbers, itself and then its content stream: the third string (i
    // = 2) gets page 14 and stream 15. Starting at 10 keeps the shared objects below clear.
    const int page = 10 + 2 * static_cast<int>(i);
    kids += std::to_string(page) + " 0 R ";
    const bool image = contents[i].find("/Im0") != std::string::npos;
    b.set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> " +
                    std::string(image ? "/XObject << /Im0 5 0 R >> " : "") + ">> /Contents " +
                    std::to_string(page + 1) + " 0 R >>");
    b.set_stream(page + 1, "", contents[i]);
  }
  b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
  return b;
}

ConversionResult converted(const std::string& pdf, const std::optional<std::vector<std::uint32_t>>& selection) {
  auto r = convert_pdf_bytes(pdf, selection);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().fmt());
  return r.ok() ? std::move(r).value() : ConversionResult{};
}

}  // namespace folioscan::testing
