// Text paint state: colour operators to RGB, colour spaces from resources
// (Indexed palettes under their byte cap), extended graphics states and the
// stroke-emboldening test.
#include "folioscan/extractor/text_paint.h"

#include <gtest/gtest.h>

#include "../pdf/pdf_builder.h"
#include "folioscan/extractor/content_decode.h"
#include "folioscan/pdf/document.h"

namespace folioscan::extractor::text_paint {
namespace {

// Feeds short content streams through the operator decoder and checks the text paint state they
// leave behind. The run helper starts each call from a fresh state and applies the decoded
// operators in stream order, so a colour space or mode set in one call is gone in the next. Tests
// that need named resources first build a one-page PDF, load its Resources dictionary and pass the
// result to run.
TextPaintState run(const std::string& content, const PaintResources& res = {}) {
  auto d = content_decode::decode_operations(content, 1000);
  TextPaintState s;
  for (const auto& op : d.operations) apply_paint_operator(s, op.op, op.operands, res);
  return s;
}

TEST(TextPaintTest, ColourOperators) {
  // A colour and its valid flag are separate results. The grey 0.5 becomes 0.5 * 255 = 127.5,
  // rounded up to 128, and an operand of 2 is clamped to 255 but clears the flag. Too few
  // operands, or a pattern name, leave no colour.
  struct Case {
    const char* content;
    std::optional<common::Rgb> fill;
    bool valid;
  } cases[] = {
      {"0.5 g", common::Rgb{128, 128, 128}, true},
      {"1 0 0 rg", common::Rgb{255, 0, 0}, true},
      {"2 0 0 rg", common::Rgb{255, 0, 0}, false},
      {"0 0 0 1 k", common::Rgb{0, 0, 0}, true},
      {"0 0 0 0 k", common::Rgb{255, 255, 255}, true},
      {"1 0 0 0 k", common::Rgb{0, 255, 255}, true},
      {"0.5 rg", std::nullopt, false},
      {"/P1 scn", std::nullopt, false},
      {"/DeviceRGB cs 0 0 1 sc", common::Rgb{0, 0, 255}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto s = run(c.content);
    EXPECT_EQ(s.fill_rgb, c.fill);
    EXPECT_EQ(s.fill_value.valid, c.valid);
  }
  // The stroke colour leaves the fill at its initial black. A fractional mode is kept only in the
  // raw field, cut to 2, while the effective mode stays 0.
  auto s = run("0 0 1 RG 2.5 Tr");
  EXPECT_EQ(s.stroke_rgb, (common::Rgb{0, 0, 255}));
  EXPECT_EQ(s.fill_rgb, (common::Rgb{0, 0, 0}));
  EXPECT_EQ(s.render_mode_raw, 2);
  EXPECT_EQ(s.render_mode, 0);
  EXPECT_EQ(run("3 Tr").render_mode, 3);
}

// Object 5 exists only when extra_obj is given, and is stored compressed; object 6 is the
// four-component ICC stream that CS2 refers to.
pdf::Document doc_with_resources(const std::string& resources, const std::string& extra_obj = {}) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " >>");
  if (!extra_obj.empty()) b.set_flate_stream(5, "", extra_obj);
  b.set_stream(6, "/N 4", "icc");
  auto doc = pdf::Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(*doc);
}

PaintResources resources_of(const pdf::Document& doc) {
  PaintResources r;
  auto pages = doc.pages();
  load_paint_resources(r, *pages->at(0).dict.get("Resources"));
  return r;
}

TEST(TextPaintTest, IndexedPaletteAndIcc) {
  // CS1 holds red and blue as a hex string; CS3 reads red and green from the stream in object 5,
  // three bytes per entry.
  auto doc = doc_with_resources("<< /ColorSpace << /CS1 [/Indexed /DeviceRGB 1 <FF00000000FF>] "
                                "/CS2 [/ICCBased 6 0 R] /CS3 [/Indexed /RGB 1 5 0 R] >> >>",
                                std::string("\xff\0\0\0\xff\0", 6));
  auto res = resources_of(doc);
  EXPECT_EQ(run("/CS1 cs 1 sc", res).fill_rgb, (common::Rgb{0, 0, 255}));
  // An index outside 0 to hival is clamped: 7 becomes 1 (blue) and -3 becomes 0 (red).
  EXPECT_EQ(run("/CS1 cs 7 sc", res).fill_rgb, (common::Rgb{0, 0, 255}));
  EXPECT_EQ(run("/CS1 cs -3 sc", res).fill_rgb, (common::Rgb{255, 0, 0}));
  EXPECT_FALSE(run("/CS1 cs 1 sc", res).fill_value.valid);
  // Selecting the space is enough to set a colour: four zero components mean no ink, hence white.
  EXPECT_EQ(run("/CS2 cs", res).fill_rgb, (common::Rgb{255, 255, 255}));
  EXPECT_EQ(run("/CS3 cs 1 sc", res).fill_rgb, (common::Rgb{0, 255, 0}));
}

TEST(TextPaintTest, IndexedLookupStreamIsDecodedUnderItsCap) {
  // hival 1 with RGB needs 6 bytes; a lookup stream that inflates to 64 MiB is
  // refused rather than decompressed, and the space is unusable.
  auto doc = doc_with_resources("<< /ColorSpace << /Big [/Indexed /DeviceRGB 1 5 0 R] >> >>",
                                std::string(std::size_t{64} << 20, '\0'));
  auto res = resources_of(doc);
  // The refused space keeps its entry, marked Invalid, so choosing it gives no colour.
  ASSERT_TRUE(res.color_spaces.count("Big"));
  EXPECT_EQ(res.color_spaces.at("Big").kind, SpaceKind::Invalid);
  EXPECT_EQ(run("/Big cs 0 sc", res).fill_rgb, std::nullopt);
}

TEST(TextPaintTest, ExtGStatesAndEmboldening) {
  auto doc = doc_with_resources("<< /ExtGState << /Plain << /Type /ExtGState /SM 0.02 >> /Alpha << /ca 0.5 >> >> >>");
  auto res = resources_of(doc);
  EXPECT_TRUE(run("/Plain gs", res).plain_ext_g_state);
  EXPECT_FALSE(run("/Alpha gs", res).plain_ext_g_state);

  const Matrix id;
  // At size 12 a 0.3 line counts as emboldening and a 0.1 line does not. The later rows change one
  // thing each from the accepted case: a symbol font, text of dots only, a dashed line, and a red
  // stroke over a black fill.
  EXPECT_TRUE(is_stroke_emboldened(run("2 Tr 0.3 w"), "Bold", 12, "Helvetica", id));
  EXPECT_FALSE(is_stroke_emboldened(run("2 Tr 0.1 w"), "Bold", 12, "Helvetica", id));
  EXPECT_FALSE(is_stroke_emboldened(run("2 Tr 0.3 w"), "Bold", 12, "WINGDINGS", id));
  EXPECT_FALSE(is_stroke_emboldened(run("2 Tr 0.3 w"), "...", 12, "Helvetica", id));
  EXPECT_FALSE(is_stroke_emboldened(run("2 Tr 0.3 w [3] 0 d"), "Bold", 12, "Helvetica", id));
  EXPECT_FALSE(is_stroke_emboldened(run("2 Tr 0.3 w 1 0 0 RG"), "Bold", 12, "Helvetica", id));
}

}  // namespace
}  // namespace folioscan::extractor::text_paint
