// Form XObject expansion and the tiling-pattern check: the cycle guard, the
// form cache and its charging, the byte budget, the expansion limit, BBox
// clipping, unbalanced forms, and the entries' number arrays.
#include "folioscan/detector/form_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/detector/content_scan.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::detector::content_scan {
namespace {

const std::string kForm = "BT 3 Tr (x) Tj ET";

// Resources (object 4) naming the forms and patterns below.
pdf::Document forms_document(const std::string& extra_resources = "") {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /Resources 4 0 R >>");
  b.set(4, "<< /XObject << /Fm0 6 0 R /Im0 5 0 R /Self 7 0 R /Out 8 0 R /Open 9 0 R /Inl 10 0 R /Pat 11 0 R >> "
           "/Pattern << /P0 12 0 R /Sh 13 0 R /Plain 14 0 R >> /ColorSpace << /CSp /DeviceRGB >> " +
               extra_resources + " >>");
  b.set_stream(5, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\xFF");
  b.set_stream(6, "/Subtype /Form /BBox [0 0 612 792]", kForm);
  b.set_stream(7, "/Subtype /Form /Resources << /XObject << /Self 7 0 R >> >>", "/Self Do " + kForm);
  b.set_stream(8, "/Subtype /Form /BBox [0 0 10 10]", "10 0 0 10 0 0 cm /Im0 Do");
  b.set_stream(9, "/Subtype /Form /Matrix [2 0 0 2 0 0]", "q q 5 0 0 5 0 0 cm Q Q Q 3 0 0 3 0 0 cm q");
  b.set_stream(10, "/Subtype /Form", "BI /W 2 /H 1 /CS /CSp /BPC 8 ID EI(y)' EI " + kForm);
  b.set_stream(11, "/Subtype /Form", "/P0 scn 0 0 5 5 re f");
  b.set_stream(12, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "/Im0 Do");
  b.set(13, "<< /PatternType 2 /Shading << /ShadingType 2 >> >>");
  b.set_stream(14, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "0 0 1 1 re f");
  auto doc = pdf::Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(doc).value();
}

ResourceList page_resources(const pdf::Document& doc) { return {*doc.object({4, 0})}; }

void run(ContentScanState& st, const std::string& content) {
  ShownBytes shown;
  FontNames fonts;
  scan_content_stream(content, st, page_resources(*st.document), shown, fonts);
}

ContentScanState fresh(const pdf::Document& doc) { return ContentScanState(doc, Rectangle{0, 0, 612, 792}, true); }

TEST(FormExpansion, AFormDrawnTwiceIsDecodedOnceAndChargedTwice) {
  const auto doc = forms_document();
  auto st = fresh(doc);
  run(st, "/Fm0 Do /Fm0 Do");
  EXPECT_EQ(st.expansions, 2u);
  EXPECT_EQ(st.text_shows, 2u);
  EXPECT_EQ(st.invisible_shows, 2u);
  EXPECT_EQ(st.bytes_used, 2 * kForm.size());
  ASSERT_EQ(st.form_cache.size(), 1u);
  EXPECT_EQ(st.form_cache_bytes, 2 * kForm.size());
  EXPECT_FALSE(st.truncated);
}

TEST(FormExpansion, AFormThatDrawsItself) {
  const auto doc = forms_document();
  auto st = fresh(doc);
  run(st, "/Self Do");
  EXPECT_EQ(st.expansions, 1u);
  EXPECT_EQ(st.text_shows, 1u);
  EXPECT_TRUE(st.expansion_stack.empty());
  EXPECT_FALSE(st.truncated);
}

TEST(FormExpansion, TheByteBudgetRefusesContentAndEveryLaterForm) {
  const auto doc = forms_document();
  auto st = fresh(doc);
  run(st, "/Fm0 Do");
  ASSERT_EQ(st.text_shows, 1u);
  // Too little left for the form: refused, and so is every later form, even
  // one that would fit or is cached.
  st.byte_budget = st.bytes_used + kForm.size() - 1;
  run(st, "/Fm0 Do");
  EXPECT_TRUE(st.budget_exhausted);
  EXPECT_TRUE(st.truncated);
  st.byte_budget = kByteBudget;
  run(st, "/Fm0 Do /Self Do");
  EXPECT_EQ(st.text_shows, 1u);
  EXPECT_EQ(st.bytes_used, kForm.size());
}

TEST(FormExpansion, AFormOverThePerStreamCapCountsNothing) {
  // The decoded form is larger than one stream may decode; neither its
  // content nor its raw bytes are scanned.
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /Resources 4 0 R >>");
  b.set(4, "<< /XObject << /Big 5 0 R >> >>");
  b.set_flate_stream(5, "/Subtype /Form", kForm + std::string(kMaxFetchBytes, ' '));
  auto doc = pdf::Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  auto st = fresh(*doc);
  run(st, "/Big Do");
  EXPECT_EQ(st.expansions, 1u);
  EXPECT_EQ(st.text_shows, 0u);
  EXPECT_EQ(st.bytes_used, 0u);
  EXPECT_TRUE(st.budget_exhausted);
  EXPECT_TRUE(st.truncated);
}

TEST(FormExpansion, TheExpansionLimit) {
  const auto doc = forms_document();
  auto st = fresh(doc);
  std::string content;
  for (std::uint64_t i = 0; i <= kMaxExpansions; ++i) content += "/Fm0 Do ";
  run(st, content);
  EXPECT_EQ(st.expansions, kMaxExpansions);
  EXPECT_EQ(st.text_shows, kMaxExpansions);
  EXPECT_TRUE(st.truncated);
  EXPECT_FALSE(st.budget_exhausted);
  // Patterns share the limit.
  EXPECT_FALSE(pattern_paints_image(st, "P0", page_resources(doc)));
}

TEST(FormExpansion, GraphicsStateAroundAForm) {
  const auto doc = forms_document();
  struct Case {
    const char* name;
    std::string content;
    bool painted;
  };
  const std::vector<Case> cases{
      // The box lies outside the clip: the content is skipped.
      {"a box outside the clip", "0 0 10 10 re W n 1 0 0 1 500 500 cm /Out Do", false},
      {"a box inside the clip", "0 0 100 100 re W n /Out Do", true},
      // The form's Q cannot pop the page's state, and its open q are closed.
      {"an unbalanced form", "0 0 100 100 re W n 1 0 0 1 500 500 cm q /Open Do", false},
  };
  for (const Case& c : cases) {
    auto st = fresh(doc);
    run(st, c.content);
    const auto depth = st.saved_states.size();
    const Matrix64 ctm = st.ctm;
    const Rectangle clip = st.clip_box;
    EXPECT_EQ(st.image_painted, c.painted) << c.name;
    // Drawing the forms once more changes nothing of the state.
    run(st, "/Out Do /Open Do /Fm0 Do");
    EXPECT_EQ(st.saved_states.size(), depth) << c.name;
    EXPECT_EQ(st.ctm, ctm) << c.name;
    EXPECT_EQ(st.clip_box, clip) << c.name;
    EXPECT_EQ(st.base_depth, 0u) << c.name;
    EXPECT_FALSE(st.truncated) << c.name;
  }
}

TEST(FormExpansion, MaskingThatDependsOnTheCallerIsNotCached) {
  // The inline image's colour space is known only to the page. Its data
  // length (2 x 3 bytes) makes the data's "EI(y)'" no end and no show.
  // Scanned right each time, never cached.
  const auto doc = forms_document();
  auto st = fresh(doc);
  run(st, "/Inl Do /Inl Do");
  EXPECT_EQ(st.text_shows, 2u);
  EXPECT_TRUE(st.image_painted);
  EXPECT_TRUE(st.form_cache.empty());
  EXPECT_EQ(st.expansions, 2u);
}

TEST(PatternPaintsImage, Verdicts) {
  const auto doc = forms_document();
  const ResourceList resources = page_resources(doc);
  struct Case {
    const char* name;
    const char* pattern;
    bool paints;
    std::size_t remembered;
  };
  const std::vector<Case> cases{
      {"a tiling pattern drawing an image", "P0", true, 1},
      {"a shading pattern", "Sh", false, 1},
      {"a tiling pattern without an image", "Plain", false, 1},
      {"an unknown pattern", "None", false, 0},
  };
  for (const Case& c : cases) {
    auto st = fresh(doc);
    EXPECT_EQ(pattern_paints_image(st, c.pattern, resources), c.paints) << c.name;
    EXPECT_EQ(pattern_paints_image(st, c.pattern, resources), c.paints) << c.name;
    EXPECT_EQ(st.pattern_verdicts.size(), c.remembered) << c.name;
    EXPECT_EQ(st.expansions, c.remembered) << c.name;
  }
  // Inside a form the expansion stack differs: examined once more.
  auto st = fresh(doc);
  run(st, "/P0 scn /Pat Do /Pat Do");
  EXPECT_EQ(st.pattern_verdicts.size(), 2u);
  EXPECT_TRUE(st.image_visible);
  // A stream counted on its own examines no pattern.
  auto plain = fresh(doc);
  plain.check_patterns = false;
  EXPECT_FALSE(pattern_paints_image(plain, "P0", resources));
  EXPECT_TRUE(plain.pattern_verdicts.empty());
}

TEST(DictNumberArray, Entries) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.set(3, "[1 2 3 4]");
  b.set(4, "7.5");
  b.set(5, "<< /Direct [1 0 0 1 5 6 99] /Ref 3 0 R /Items [0 4 0 R 1 2] /Short [1 2 3] /Name [1 /X 3 4] "
           "/Dangling [1 2 3 99 0 R] /Scalar 5 >>");
  auto doc = pdf::Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  const pdf::Object dict = *doc->object({5, 0});
  struct Case {
    const char* key;
    std::size_t k;
    std::optional<std::vector<double>> want;
  };
  const std::vector<Case> cases{
      {"Direct", 6, std::vector<double>{1, 0, 0, 1, 5, 6}},
      {"Ref", 4, std::vector<double>{1, 2, 3, 4}},
      {"Items", 4, std::vector<double>{0, 7.5, 1, 2}},
      {"Short", 4, std::nullopt},
      {"Short", 3, std::vector<double>{1, 2, 3}},
      {"Name", 4, std::nullopt},
      {"Dangling", 4, std::nullopt},
      {"Scalar", 1, std::nullopt},
      {"Missing", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = dict_number_array(*doc, dict, c.key, c.k);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.key << " " << c.k;
    if (!got) continue;
    for (std::size_t i = 0; i < c.k; ++i) EXPECT_EQ((*got)[i], (*c.want)[i]) << c.key << " #" << i;
  }
}

}  // namespace
}  // namespace folioscan::detector::content_scan
