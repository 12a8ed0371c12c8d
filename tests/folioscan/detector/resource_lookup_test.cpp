// Resource lookups through resource lists, form resources, pattern types,
// stream bytes under a limit and colour-space component counts, over a small
// PDF written in the test.
#include "folioscan/detector/resource_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/detector/color_space.h"
#include "folioscan/detector/content_mask.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::detector {
namespace {

// Resource dictionaries 20 (inner) and 21 (outer), the objects they name, and
// colour spaces 100 on, each the only element of an array so that a value
// given as a reference stays one.
class ResourceLookup : public ::testing::Test {
 protected:
  static const std::vector<std::pair<std::string, std::optional<std::uint32_t>>>& color_cases() {
    static const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
        {"/DeviceGray", 1},
        {"/DeviceRGB", 3},
        {"/DeviceCMYK", 4},
        {"/CalRGB", 3},
        {"/Pattern", std::nullopt},
        {"(DeviceRGB)", std::nullopt},
        {"42", std::nullopt},
        {"[]", std::nullopt},
        {"[/Indexed /DeviceRGB 255 <00>]", 1},
        {"[/I /RGB 1 <00>]", 1},
        {"[/Separation /Spot /DeviceCMYK 60 0 R]", 1},
        {"[/Pattern /DeviceRGB]", std::nullopt},
        {"[/ICCBased 51 0 R]", 1},
        {"[/ICCBased 52 0 R]", std::nullopt},  // N 2
        {"[/ICCBased 53 0 R]", 3},
        {"[/ICCBased 54 0 R]", 4},
        {"[/ICCBased 55 0 R]", 3},  // N through a reference
        {"[/ICCBased 56 0 R]", std::nullopt},  // N 3.0
        {"[/ICCBased]", std::nullopt},
        {"[/ICCBased << /N 3 >>]", std::nullopt},  // no stream
        {"[/DeviceN [/A /B /C /D /E] /DeviceCMYK 60 0 R]", 5},
        {"[/DeviceN 57 0 R /DeviceCMYK 60 0 R]", 2},
        {"[/DeviceN]", std::nullopt},
        {"[/DeviceN /A]", std::nullopt},
        {"[/CalRGB << /WhitePoint [1 1 1] >>]", 3},
        {"[/Lab << >>]", 3},
        {"[/CalGray << >>]", 1},
        {"[/DeviceGray]", 1},
        {"[/Unknown]", std::nullopt},
        {"[58 0 R /DeviceRGB 255 <00>]", 1},  // the family name through a reference
        {"[(Indexed)]", std::nullopt},
        {"73 0 R", 3},
        {"99 0 R", std::nullopt},  // dangling
    };
    return cases;
  }

  void SetUp() override {
    testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 20 0 R >>");
    b.set_stream(10, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources 11 0 R", "");
    b.set(11, "<< /Font << /F1 12 0 R >> >>");
    b.set_stream(12, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\xFF");
    b.set_stream(13, "/Subtype /PS", "");
    b.set(14, "/Form");
    b.set_stream(15, "/Subtype 14 0 R /Resources << /XObject << >> >>", "");
    b.set(16, "<< /Subtype /Form >>");
    b.set_stream(17, "/Subtype /Form /Resources [1 2]", "");
    b.set(20,
          "<< /XObject << /Fm 10 0 R /Direct << /Subtype /Form >> /Im 12 0 R /Ps 13 0 R /Fr 15 0 R /Dict 16 0 R >>"
          " /Pattern << /P1 30 0 R /P2 << /PatternType 1 >> >>"
          " /ColorSpace << /CS0 [/ICCBased 53 0 R] /Cmyk 59 0 R >> >>");
    b.set(21,
          "<< /XObject 22 0 R /Pattern 23 0 R /ColorSpace << /CS0 /DeviceGray /CS1 /DeviceGray /Bad [/Pattern] >> >>");
    b.set(22, "<< /Fm2 10 0 R /Direct 10 0 R /Fm 15 0 R >>");
    b.set(23, "<< /P3 31 0 R /P2 30 0 R >>");
    b.set(30, "<< /PatternType 2 >>");
    b.set(31, "<< /PatternType 32 0 R >>");
    b.set(32, "1");
    b.set(33, "<< /PatternType 1.0 >>");
    b.set_stream(34, "/PatternType 1 /PaintType 1", "");
    b.set_stream(40, "/Filter /FlateDecode", testing::PdfBuilder::deflate("hello world"));
    b.set_stream(41, "", "abcdef");
    b.set_stream(42, "/Filter /FlateDecode", "not flate data");
    b.set_stream(51, "/N 1", "");
    b.set_stream(52, "/N 2", "");
    b.set_stream(53, "/N 3", "");
    b.set_stream(54, "/N 4", "");
    b.set_stream(55, "/N 35 0 R", "");
    b.set(35, "3");
    b.set_stream(56, "/N 3.0", "");
    b.set(57, "[/A /B]");
    b.set(58, "/Indexed");
    b.set(59, "/DeviceCMYK");
    b.set_stream(60, "/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]", "{}");
    b.set(73, "/DeviceRGB");
    const auto& cases = color_cases();
    for (std::size_t k = 0; k < cases.size(); ++k) b.set(static_cast<int>(100 + k), "[" + cases[k].first + "]");
    auto doc = pdf::Document::open_bytes(b.build());
    ASSERT_TRUE(doc.ok());
    doc_.emplace(std::move(doc).value());
    resources_ = {object(20), object(21)};
  }

  pdf::Object object(std::uint32_t n) const {
    auto o = doc_->object({n, 0});
    EXPECT_TRUE(o.ok()) << n;
    return o.ok() ? *o : pdf::Object();
  }
  const pdf::Document& doc() const { return *doc_; }

  std::optional<pdf::Document> doc_;
  ResourceList resources_;
};

TEST_F(ResourceLookup, FindXObject) {
  struct Case {
    const char* name;
    std::optional<XObjectKind::Type> type;
    std::uint32_t form_number = 0;
  };
  const std::vector<Case> cases{
      {"Fm", XObjectKind::Type::Form, 10},   // the inner dictionary's, not the outer's object 15
      {"Im", XObjectKind::Type::Image},
      {"Fr", XObjectKind::Type::Form, 15},   // Subtype through a reference
      {"Fm2", XObjectKind::Type::Form, 10},  // from the outer dictionary's referenced /XObject
      {"Direct", std::nullopt},              // not a reference: the outer good form is not consulted
      {"Dict", std::nullopt},                // a dictionary, no stream
      {"Ps", std::nullopt},
      {"Missing", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = find_xobject(doc(), resources_, c.name);
    ASSERT_EQ(x.has_value(), c.type.has_value());
    if (!x) continue;
    EXPECT_EQ(x->type, *c.type);
    if (x->is_form()) {
      EXPECT_EQ(x->id, (pdf::ObjectId{c.form_number, 0}));
      EXPECT_TRUE(x->stream.is_stream());
    }
  }
  EXPECT_FALSE(find_xobject(doc(), {}, "Fm"));
  // A list entry that is no dictionary is passed over.
  EXPECT_TRUE(find_xobject(doc(), {pdf::Object(), object(21)}, "Fm2"));
}

TEST_F(ResourceLookup, FindPatternAndItsType) {
  auto p1 = find_pattern(doc(), resources_, "P1");
  ASSERT_TRUE(p1);
  EXPECT_EQ(p1->first, (pdf::ObjectId{30, 0}));
  EXPECT_EQ(pattern_type(doc(), p1->second), 2);
  EXPECT_FALSE(find_pattern(doc(), resources_, "P2"));  // held directly in the first dictionary
  auto p3 = find_pattern(doc(), resources_, "P3");
  ASSERT_TRUE(p3);
  EXPECT_EQ(p3->first, (pdf::ObjectId{31, 0}));
  EXPECT_EQ(pattern_type(doc(), p3->second), 1);  // the type through a reference
  EXPECT_FALSE(find_pattern(doc(), resources_, "P4"));

  EXPECT_EQ(pattern_type(doc(), object(34)), 1);  // a tiling pattern is a stream
  EXPECT_FALSE(pattern_type(doc(), object(33)));  // a real number
  EXPECT_FALSE(pattern_type(doc(), object(32)));  // no dictionary
}

TEST_F(ResourceLookup, FormResources) {
  auto own = form_resources(doc(), object(10));
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->has("Font"));
  auto direct = form_resources(doc(), object(15));
  ASSERT_TRUE(direct);
  EXPECT_TRUE(direct->has("XObject"));
  EXPECT_FALSE(form_resources(doc(), object(13)));  // none
  EXPECT_FALSE(form_resources(doc(), object(17)));  // an array
  EXPECT_FALSE(form_resources(doc(), object(16)));  // no stream
}

TEST_F(ResourceLookup, StreamBytesWithinLimit) {
  EXPECT_EQ(stream_bytes_within_limit(object(40), 100), "hello world");
  EXPECT_EQ(stream_bytes_within_limit(object(40), 11), "hello world");
  EXPECT_FALSE(stream_bytes_within_limit(object(40), 10));  // decoded past the limit: not the raw bytes
  EXPECT_EQ(stream_bytes_within_limit(object(41), 6), "abcdef");
  EXPECT_FALSE(stream_bytes_within_limit(object(41), 5));
  EXPECT_EQ(stream_bytes_within_limit(object(42), 100), "not flate data");  // a broken filter: raw bytes
  EXPECT_FALSE(stream_bytes_within_limit(object(42), 5));
  EXPECT_FALSE(stream_bytes_within_limit(object(30), 100));  // no stream
}

TEST_F(ResourceLookup, ColorSpaceComponents) {
  const auto& cases = color_cases();
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].first);
    const pdf::Object value = object(static_cast<std::uint32_t>(100 + k)).at(0);
    EXPECT_EQ(color_space_components(doc(), value, 0), cases[k].second);
  }
  // The reader never stores a reference as an indirect object's value, so a
  // chain shows as the depth a caller starts at: each reference is one level.
  const pdf::Object name = object(100).at(0);
  EXPECT_EQ(color_space_components(doc(), name, kMaxColorSpaceDepth), 1u);
  EXPECT_FALSE(color_space_components(doc(), name, kMaxColorSpaceDepth + 1));
  const pdf::Object reference = object(100 + static_cast<std::uint32_t>(cases.size()) - 2).at(0);
  ASSERT_TRUE(reference.is_reference());
  EXPECT_EQ(color_space_components(doc(), reference, kMaxColorSpaceDepth - 1), 3u);
  EXPECT_FALSE(color_space_components(doc(), reference, kMaxColorSpaceDepth));
}

TEST_F(ResourceLookup, NamedColorSpaces) {
  EXPECT_EQ(resolve_named_color_space(doc(), resources_, "CS0"), 3u);  // the inner dictionary decides
  EXPECT_EQ(resolve_named_color_space(doc(), resources_, "CS1"), 1u);
  EXPECT_EQ(resolve_named_color_space(doc(), resources_, "Cmyk"), 4u);
  EXPECT_FALSE(resolve_named_color_space(doc(), resources_, "Bad"));
  EXPECT_FALSE(resolve_named_color_space(doc(), resources_, "DeviceRGB"));  // not a resource name
  auto cs0 = color_space_in_resources(doc(), object(21), "CS0");
  ASSERT_TRUE(cs0);
  EXPECT_EQ(cs0->name_bytes(), "DeviceGray");
  EXPECT_FALSE(color_space_in_resources(doc(), object(11), "CS0"));
}

// An inline image whose colour space is a resource: the masking learns its
// components from the resource list, so the "EI" inside its data is skipped.
TEST_F(ResourceLookup, MaskingResolvesInlineImageColorSpaces) {
  const content_mask::ColorSpaceResolver resolve = [&](std::string_view name) {
    return resolve_named_color_space(doc(), resources_, name);
  };
  const std::string content = "BI /W 2 /H 2 /BPC 8 /CS /CS0 ID ab EI cdefgh EI Q";
  EXPECT_EQ(content_mask::mask_content(content, resolve),
            "BI /W 2 /H 2 /BPC 8 /CS /CS0 " + std::string(18, ' ') + " Q");
}

}  // namespace
}  // namespace folioscan::detector
