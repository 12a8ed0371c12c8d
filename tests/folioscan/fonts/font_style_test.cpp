// Font style from names, descriptors and programs; Type0 flags, Type3 size
// factors and flipped Type3 fonts; zero-width runs.
#include "folioscan/fonts/font_style.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/font_fixtures.h"
#include "folioscan/fonts/font_metrics.h"

namespace folioscan::fonts {
namespace {

using folioscan::testing::font_object;
using folioscan::testing::one_font_pdf;
using folioscan::testing::open_pdf;
using folioscan::testing::page_font_map;
using folioscan::testing::test_program;

// Checks how a font's style is put together from its name, its descriptor and its embedded
// program, and also tests Type3 size factors, flipped fonts, Type0 flags and zero-width runs. The
// helper places the font in object 4 and an optional descriptor in object 5, with the number 700
// in object 6 for entries given by reference. It makes a new cache on each call, so no case sees a
// style stored by another. The test of cached program styles keeps one cache across calls on
// purpose.
FontStyle style_of(const std::string& font, const std::string& descriptor) {
  auto b = one_font_pdf();
  b.set(4, font);
  if (!descriptor.empty()) b.set(5, descriptor);
  b.set(6, "700");
  auto doc = open_pdf(b);
  FontProgramCache cache;
  return font_style_info(font_object(doc), cache);
}

TEST(FontStyle, DescriptorAndNames) {
  struct Case {
    std::string font;
    std::string descriptor;
    FontStyle want;
  };
  // SemiBold in the name gives 600, which stands unless the descriptor has a usable /FontWeight:
  // 0.5 is ignored, 950 comes out as 900, and a reference to object 6 is followed to 700.
  // /ItalicAngle differs, since a reference there counts as 0 and leaves the font upright.
  const std::string tt = "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Roboto-SemiBold /FontDescriptor 5 0 R >>";
  // A Type3 font gets no weight from its name or from /FontWeight, so 300 leaves the weight unset,
  // though the descriptor still fills in the other fields.
  const std::string t3 = "<< /Type /Font /Subtype /Type3 /BaseFont /Roboto-SemiBold /FontDescriptor 5 0 R >>";
  // In the expected values weight comes first, then italic, then bold. Flags 262209 is 262144 + 64
  // + 1, that is ForceBold, Italic and FixedPitch together.
  const Case cases[] = {
      // No descriptor: the weight of the name only.
      {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Roboto-SemiBold >>", "", {600, false, false, 2, 0xFF}},
      {"<< /Type /Font /Subtype /Type3 /BaseFont /Roboto-SemiBold >>", "", {}},
      {tt, "<< /ItalicAngle -12 /Flags 32 >>", {600, true, false, 2, 0xFF}},
      {tt, "<< /ItalicAngle -3 /Flags 32 >>", {600, false, false, 2, 0xFF}},
      {tt, "<< /ItalicAngle 6 0 R /Flags 32 >>", {600, false, false, 2, 0xFF}},  // by reference: 0
      {tt, "<< /Flags 262209 >>", {600, true, true, 1, 1}},                       // FixedPitch, Italic, ForceBold
      {tt, "<< /Flags 32 /FontWeight 0.5 >>", {600, false, false, 2, 0xFF}},
      {tt, "<< /Flags 32 /FontWeight 950 >>", {900, false, false, 2, 0xFF}},
      {tt, "<< /Flags 32 /FontWeight 6 0 R >>", {700, false, false, 2, 0xFF}},
      {t3, "<< /Flags 32 /FontWeight 300 >>", {std::nullopt, false, false, 2, 0xFF}},
      // A Type0 font's descriptor is its descendant's.
      {"<< /Type /Font /Subtype /Type0 /BaseFont /X /DescendantFonts [7 0 R] >>", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(style_of(c.font, c.descriptor), c.want) << c.font << " " << c.descriptor;

  auto b = one_font_pdf();
  // The two sources sit on different objects: Light in the Type0 font's own name gives 300, while
  // the italic flag (64) is reached through the descendant in object 5 and its descriptor in
  // object 6.
  b.set(4, "<< /Type /Font /Subtype /Type0 /BaseFont /Foo-Light /DescendantFonts [5 0 R] >>");
  b.set(5, "<< /Type /Font /Subtype /CIDFontType2 /FontDescriptor 6 0 R >>");
  b.set(6, "<< /Flags 64 >>");
  auto doc = open_pdf(b);
  FontProgramCache cache;
  EXPECT_EQ(font_style_info(font_object(doc), cache), (FontStyle{300, true, false, 2, 0xFF}));
}

TEST(FontStyle, ProgramStyleIsReadOncePerDocument) {
  auto b = one_font_pdf();
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F1 4 0 R /F2 8 0 R >> >> >>");
  b.set(4, "<< /Type /Font /Subtype /TrueType /BaseFont /VtTest /FontDescriptor 5 0 R >>");
  b.set(5, "<< /Type /FontDescriptor /Flags 32 /FontFile2 6 0 R >>");
  b.set_flate_stream(6, "", test_program("blank.ttf"));
  b.set(8, "<< /Type /Font /Subtype /TrueType /BaseFont /VtTest /FontDescriptor 9 0 R >>");
  b.set(9, "<< /Type /FontDescriptor /Flags 32 /FontFile2 10 0 R >>");
  b.set_stream(10, "", "not a font");
  auto doc = open_pdf(b);
  FontProgramCache cache;
  FontStyle s = font_style_info(font_object(doc), cache);
  // Neither the name VtTest nor flags 32 says bold, italic or fixed pitch, so these values can
  // only come from the embedded program.
  EXPECT_EQ(s, (FontStyle{700, true, true, 1, 1}));
  // A program that cannot be parsed is no error: the style falls back to what the name and the
  // descriptor give.
  EXPECT_EQ(font_style_info(font_object(doc, 8), cache), (FontStyle{std::nullopt, false, false, 2, 0xFF}));
  ASSERT_EQ(cache.program_styles.size(), 2u);  // the failure is remembered too
  // Planting a weight that the program does not have proves the cache is used, because a second
  // parse would give 700 again. The key is the program stream's id, not the font's.
  cache.program_styles[pdf::ObjectId{6, 0}].weight = 100;
  EXPECT_EQ(font_style_info(font_object(doc), cache).weight, 100);
}

TEST(FontStyle, NameWordsMergeIntoTheStyle) {
  FontStyle s = style_flags_from_name(FontStyle{}, "Arial-BoldItalicMT");
  EXPECT_TRUE(s.bold && s.italic);
  EXPECT_EQ(s.bold_source, kBoldFromName);
  // A name without style words must not clear what is already known, so the bold flag and its
  // companion values survive.
  FontStyle kept = style_flags_from_name(FontStyle{std::nullopt, false, true, 1, 1}, "Helvetica");
  EXPECT_EQ(kept, (FontStyle{std::nullopt, false, true, 1, 1}));
}

TEST(FontStyle, Type3FactorsFlippedFontsAndType0Flags) {
  auto b = one_font_pdf();
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font "
           "<< /A 4 0 R /B 5 0 R /C 6 0 R /D 7 0 R /E 8 0 R >> >> >>");
  b.set(4, "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 10 10] >>");
  b.set(5, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 -200 1000 800] >>");
  // The negative fourth matrix entry turns the glyphs upside down, which puts C in the flipped
  // set; its size factor is still positive.
  b.set(6, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 -0.001 0 0] /FontBBox [0 0 100 100] >>");
  b.set(7, "<< /Type /Font /Subtype /Type0 /BaseFont /X >>");
  b.set(8, "<< /Type /Font /BaseFont /NoSubtype >>");
  auto doc = open_pdf(b);
  auto fonts = page_font_map(doc);
  auto factors = type3_size_factors(fonts);
  // The factor is the matrix scale times the side of the box: A gives 1 * 10 = 10 and C gives
  // 0.001 * 100 = 0.1. B gives 0.001 * 1000 = 1 and is left out, as are the fonts that are not
  // Type3.
  EXPECT_EQ(factors, (std::unordered_map<std::string, float>{{"A", 10.0f}, {"C", 0.1f}}));
  EXPECT_EQ(flipped_type3_fonts(fonts), std::set<std::string>{"C"});
  // E has no /Subtype and gets no entry at all, which differs from the false stored for a known
  // simple font.
  EXPECT_EQ(collect_type0_flags(fonts),
            (std::unordered_map<std::string, bool>{{"A", false}, {"B", false}, {"C", false}, {"D", true}}));
}

TEST(FontStyle, ZeroWidthRuns) {
  FontMetrics m;
  m.widths = {{1, 0}, {2, 0}, {3, 0}, {4, 500}};
  EXPECT_TRUE(is_zero_width_run("\x01", &m));
  EXPECT_TRUE(is_zero_width_run("\x01\x02", &m));
  // Each of the three codes has width zero, yet the run is refused: two codes still count as a
  // zero-width run, three do not.
  EXPECT_FALSE(is_zero_width_run("\x01\x02\x03", &m));
  EXPECT_FALSE(is_zero_width_run("\x04", &m));
  // Code 5 is missing from the map, and a missing width is not taken as zero.
  EXPECT_FALSE(is_zero_width_run("\x05", &m));
  EXPECT_FALSE(is_zero_width_run("\x01", nullptr));
  m.two_byte = true;
  m.widths = {{0x0101, 0}};
  EXPECT_TRUE(is_zero_width_run("\x01\x01", &m));
  // Three bytes cannot be split into two-byte codes, so the run is refused although its first code
  // has width zero.
  EXPECT_FALSE(is_zero_width_run("\x01\x01\x01", &m));
}

}  // namespace
}  // namespace folioscan::fonts
