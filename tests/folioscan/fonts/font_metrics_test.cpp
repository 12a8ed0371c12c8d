// Widths from /Widths and /W, the standard-14 fallback, zero-width runs and
// shown-string advances.
#include "folioscan/fonts/font_metrics.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>


#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::fonts {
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
    // CID 32 is a letter; the ToUnicode map puts the space at code 3 (as a single code,
    // in a range, nowhere).
    const std::string letters_at_32 = "/DescendantFonts [<< /W [3 [280] 32 [700]] >>]";
    b.set(11, "<< /Subtype /Type0 " + letters_at_32 + " /ToUnicode 21 0 R >>");
    b.set(12, "<< /Subtype /Type0 " + letters_at_32 + " /ToUnicode 22 0 R >>");
    b.set(13, "<< /Subtype /Type0 " + letters_at_32 + " /ToUnicode 23 0 R >>");
    b.set(14, "<< /Subtype /Type0 /DescendantFonts [<< /DW 900 /W [32 [700]] >>] /ToUnicode 21 0 R >>");
    b.set(15, "<< /Subtype /Type0 " + letters_at_32 + " /ToUnicode 24 0 R >>");
    const std::string head = "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange ";
    b.set_stream(21, "", head + "2 beginbfchar <0020> <0057> <0003> <0020> endbfchar endcmap");
    b.set_stream(22, "", head + "1 beginbfrange <0001> <0005> <001E> endbfrange endcmap");
    b.set_stream(23, "", head + "1 beginbfchar <0020> <0057> endbfchar endcmap");
    b.set_stream(24, "", head + "2 beginbfchar <0020> <0025> <0003> <0041> endbfchar endcmap");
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

// The document's cache gives each font's metrics as computed, once per font,
// and remembers a font without any.
TEST_F(MetricsTest, CidFontMetricsCachedPerFont) {
  FontProgramCache cache;
  const auto first = cached_cid_font_metrics(font(7), cache);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->widths, cid_font_metrics(font(7))->widths);
  EXPECT_EQ(cached_cid_font_metrics(font(7), cache), first);
  EXPECT_EQ(cached_cid_font_metrics(font(9), cache)->writing_mode, 1);
  EXPECT_EQ(cached_cid_font_metrics(font(3), cache), nullptr);  // not a Type0 font
  EXPECT_EQ(cache.cid_metrics.size(), 3u);
}

TEST_F(MetricsTest, CidSpaceWidthFromTheToUnicodeSpace) {
  struct Case {
    std::uint32_t font;
    std::uint16_t space_width;
  };
  // 11, 12: the code mapped to U+0020; 14: a space code without a width of its own
  // takes the default width; 13: no space code and CID 32 is a letter, so CID 3; 15:
  // both are other signs, a quarter of the default width; 7: no map, CID 32 or 3 as
  // written (CidFonts).
  const Case cases[] = {{11, 280}, {12, 280}, {13, 280}, {14, 900}, {15, 250}};
  for (const auto& c : cases) {
    auto m = cid_font_metrics(font(c.font));
    ASSERT_TRUE(m) << c.font;
    EXPECT_EQ(m->space_width, c.space_width) << c.font;
  }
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

// The byte table of a one-byte font gives every advance the width map gives:
// mapped codes, codes the map lacks (the default width), spaces with word
// spacing; codes past 255 stay out of it and a two-byte font gets none.
TEST_F(MetricsTest, ByteWidthTableGivesTheMapsAdvances) {
  FontMetrics m;
  m.widths = {{0, 0}, {32, 250}, {65, 500}, {200, 611}, {255, 1}, {300, 999}};
  m.default_width = 700;
  m.width_scale = 0.0013f;
  const std::string strings[] = {"", "A", "A B", std::string("\0\xC8\xFF\x01 ", 5), "  ", "zzz"};
  std::vector<float> by_map;
  for (const auto& s : strings) by_map.push_back(string_advance_width(s, m, 9.5f, 0.25f, 1.5f));
  index_byte_widths(m);
  ASSERT_EQ(m.byte_widths.size(), 256u);
  EXPECT_EQ(m.byte_widths[200], 611);
  EXPECT_EQ(m.byte_widths[66], 700);
  for (std::size_t i = 0; i < std::size(strings); ++i)
    EXPECT_EQ(string_advance_width(strings[i], m, 9.5f, 0.25f, 1.5f), by_map[i]) << i;
  m.two_byte = true;
  index_byte_widths(m);
  EXPECT_TRUE(m.byte_widths.empty());
}

}  // namespace
}  // namespace folioscan::fonts
