// The page's form library: each form decoded once per page, and decompressed
// form bytes charged to a page budget and a document budget, so that many
// distinct large forms cannot inflate without end.
#include "folioscan/extractor/xobjects.h"

#include <gtest/gtest.h>

#include "../pdf/pdf_builder.h"
#include "folioscan/fonts/font_scan.h"

namespace folioscan::extractor {
namespace {

pdf::Document forms_doc() {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  for (int n = 20; n <= 22; ++n)
    b.set_flate_stream(n, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]",
                       "BT (x) Tj ET" + std::string(988, ' '));  // 1000 bytes each
  auto doc = pdf::Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(*doc);
}

TEST(FormLibraryTest, PageBudgetRefusesFormsBeyondIt) {
  auto doc = forms_doc();
  fonts::tounicode::DocumentCharMaps maps;
  std::uint64_t document_bytes = 0;
  FormLibrary page1(doc, maps, document_bytes, FormByteLimits{2000, 2500, 100000});
  EXPECT_NE(page1.form({20, 0}), nullptr);
  EXPECT_NE(page1.form({21, 0}), nullptr);
  EXPECT_EQ(page1.form({22, 0}), nullptr);
  EXPECT_TRUE(page1.byte_budget_refused());
  // A form already decoded costs nothing again.
  EXPECT_NE(page1.form({20, 0}), nullptr);
  EXPECT_EQ(document_bytes, 2000u);
  FormLibrary page2(doc, maps, document_bytes, FormByteLimits{2000, 2500, 100000});
  EXPECT_NE(page2.form({22, 0}), nullptr);
  EXPECT_EQ(document_bytes, 3000u);
}

TEST(FormLibraryTest, DocumentBudgetSpansPages) {
  auto doc = forms_doc();
  fonts::tounicode::DocumentCharMaps maps;
  std::uint64_t document_bytes = 0;
  FormByteLimits limits{2000, 100000, 2500};
  FormLibrary page1(doc, maps, document_bytes, limits);
  EXPECT_NE(page1.form({20, 0}), nullptr);
  EXPECT_NE(page1.form({21, 0}), nullptr);
  FormLibrary page2(doc, maps, document_bytes, limits);
  EXPECT_EQ(page2.form({22, 0}), nullptr);
  EXPECT_TRUE(page2.byte_budget_refused());
  // One form over its own cap is skipped without touching the budgets.
  FormLibrary small(doc, maps, document_bytes, FormByteLimits{500, 100000, 100000});
  EXPECT_EQ(small.form({20, 0}), nullptr);
  EXPECT_FALSE(small.byte_budget_refused());
}

}  // namespace
}  // namespace folioscan::extractor
