// One-page PDFs drawn in a test, extracted, and run through the rectangle
// detector.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../pdf/pdf_builder.h"
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables::testing {

// Draws a one-page PDF from a string of content operators, extracts its items and rectangles, and
// runs both rectangle detectors on them. A test joins the strings of rect_op and text_op and
// passes them to run_rect_page, which opens the page, stores the extraction here and then fills
// the tables and the charts from that same extraction. If opening or extraction fails, the later
// members stay empty.
struct RectPage {
  extractor::DocumentExtraction extraction;
  detect_rects::RectTableResult result;
  std::vector<detect_rects::ChartRegion> charts;
};

inline base::Result<pdf::Document, Error> page_document(const std::string& content) {
  folioscan::testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R >>");
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.set_stream(5, "", content);
  return pdf::Document::open_bytes(b.build());
}

// A page that does not open or extract fails the test: read as a page without
// tables, it would pass every test that expects none.
inline RectPage run_rect_page(const std::string& content) {
  RectPage out;
  auto doc = page_document(content);
  // ADD_FAILURE is used because the ASSERT macros need a function that returns void. The test is
  // marked as failed but runs on with an empty page.
  if (!doc.ok()) {
    ADD_FAILURE() << "the drawn page does not open: " << doc.error().message;
    return out;
  }
  auto maps = fonts::tounicode::scan_document_char_maps(*doc);
  auto r = extractor::extract_page_text(*doc, maps, {});
  if (!r.ok()) {
    ADD_FAILURE() << "the drawn page does not extract: " << r.error().message;
    return out;
  }
  out.extraction = std::move(*r);
  out.result = detect_rects::detect_rect_tables(out.extraction.items, out.extraction.rects, 1);
  out.charts = detect_rects::chart_regions(out.extraction.items, out.extraction.rects, 1);
  return out;
}

// std::to_string writes plain decimals without an exponent, a form PDF does not accept.
inline std::string rect_op(float x, float y, float w, float h) {
  return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + " re f\n";
}
// The text goes into the PDF string unescaped, so its parentheses must be balanced.
inline std::string text_op(float x, float y, const std::string& text, float size = 9) {
  return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text +
         ") Tj ET\n";
}

}  // namespace folioscan::tables::testing
