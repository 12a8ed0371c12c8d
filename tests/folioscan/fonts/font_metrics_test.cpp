// Widths from /Widths and /W, the standard-14 fallback, zero-width runs and
// shown-string advances.
#include "folioscan/fonts/font_metrics.h"

#include <gtest/gtest.h>

#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::extractor::fonts {
namespace {

class MetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folioscan::testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.set(3, "<< /Subtype /Type1 /FirstChar 32 /LastChar 34 /Widths [250 (x) 300 400] >>");
    b.set(4, "<< /Subtype /Type3 /FirstChar 65 /LastChar 66 /Widths [40 60] /FontMatrix [0.01 0 0 0.01 0 0] >>");
    b.set(5, "<< /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>");
    b.set(6, "<< /Subtype /Type1 /BaseFont /Calibri >>");
    b.set(7, "<< /Subtype /Type0 /DescendantFonts [<< /W [1 [500 600] 10 20 1000] >>] >>");
    b.set(8, "<< /Subtype /Type0 /DescendantFonts [<< /DW 600 >>] >>");
    b.set(9, "<< /Subtype /Type0 /DescendantFonts [<< /DW 600 /W [3 [280]] >>] /WMode 1 >>");
    b.set(10, "<< /Subtype /Type0 /DescendantFonts [<< >>] >>");
    auto doc = pdf::Document::open_bytes(b.build());
    ASSERT_TRUE(doc.ok());
    doc_.emplace(std::move(doc).value());
  }
  pdf::Object font(std::uint32_t n) { return *doc_->object({n, 0}); }
  std::optional<pdf::Document> doc_;
};

TEST_F(MetricsTest, SimpleFonts) {
  auto m = simple_font_metrics(font(3));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->widths, (std::map<std::uint16_t, std::uint16_t>{{32, 250}, {34, 300}}));
  EXPECT_EQ(m->space_width, 250);
  auto t3 = simple_font_metrics(font(4));
  ASSERT_TRUE(t3);
  EXPECT_FLOAT_EQ(t3->width_scale, 0.01f);
  EXPECT_EQ(t3->space_width, 22);
  FontProgramCache cache;
  auto helv = standard14_fallback_metrics(font(5), cache);
  ASSERT_TRUE(helv);
  EXPECT_EQ(helv->default_width, 500);
  EXPECT_EQ(helv->widths.at('A'), 667);
  EXPECT_EQ(helv->space_width, 278);
  EXPECT_FALSE(standard14_fallback_metrics(font(6), cache));
}

TEST_F(MetricsTest, CidFonts) {
  auto a = cid_font_metrics(font(7));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->widths.at(1), 500);
  EXPECT_EQ(a->widths.at(2), 600);
  EXPECT_EQ(a->widths.at(10), 1000);
  EXPECT_EQ(a->widths.at(20), 1000);
  EXPECT_EQ(a->widths.size(), 13u);
  EXPECT_EQ(a->default_width, 1000);
  EXPECT_EQ(a->space_width, 250);
  EXPECT_EQ(cid_font_metrics(font(8))->space_width, 150);
  auto c = cid_font_metrics(font(9));
  EXPECT_EQ(c->space_width, 280);
  EXPECT_EQ(c->writing_mode, 1);
  EXPECT_TRUE(cid_font_metrics(font(10))->two_byte);
}

TEST_F(MetricsTest, ZeroWidthRunsAndAdvances) {
  FontMetrics m;
  m.widths = {{1, 0}, {65, 500}};
  EXPECT_TRUE(is_zero_width_run("\x01", &m));
  EXPECT_FALSE(is_zero_width_run("\x01\x01\x01", &m));
  EXPECT_FALSE(is_zero_width_run("A", &m));
  EXPECT_FALSE(is_zero_width_run("\x01", nullptr));
  m.two_byte = true;
  EXPECT_FALSE(is_zero_width_run(std::string("\0\1\0", 3), &m));
  auto cid = cid_font_metrics(font(7));
  // Two codes (500 + 1000 default) at size 10, char spacing 1, word spacing 5.
  EXPECT_FLOAT_EQ(string_advance_width(std::string("\0\1\0\x30", 4), *cid, 10, 1, 5), 2 + 15.0f);
  EXPECT_FLOAT_EQ(string_advance_width(std::string("\0", 1), *cid, 10, 1, 5), 0);
  EXPECT_FLOAT_EQ(string_advance_width(std::string("\0 ", 2), *cid, 10, 0, 5), 5 + 10.0f);
}

}  // namespace
}  // namespace folioscan::extractor::fonts
