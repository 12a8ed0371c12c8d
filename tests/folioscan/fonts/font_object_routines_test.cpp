// The readers of font dictionary values, on objects of a small PDF.
#include "folioscan/fonts/font_object_routines.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/font_fixtures.h"

namespace folioscan::fonts {
namespace {

using testing::font_object;
using testing::one_font_pdf;
using testing::open_pdf;

// Checks the readers of font dictionary values on a small PDF. The helper makes object 4 the font,
// takes the text of object 5, its descriptor, from the test, and adds a stream as object 7 for
// /FontFile3 to point at. Tests then fetch the font or the descriptor and pass single entries to
// the readers, so each case differs only in the descriptor text or the value passed in.
pdf::Document font_pdf(const std::string& descriptor) {
  auto b = one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Sans /FontDescriptor 5 0 R /Name 6 0 R >>");
  b.set(5, descriptor);
  b.set(6, "/Indirect");
  b.set_stream(7, "/Subtype /Type1C", "data");
  return open_pdf(b);
}

TEST(FontObjectRoutines, NamesAndReferences) {
  auto doc = font_pdf("<< /Type /FontDescriptor /FontFile3 7 0 R >>");
  const pdf::Object font = font_object(doc);
  EXPECT_EQ(object_as_name(font.get("BaseFont")), "Sans");
  EXPECT_EQ(object_as_name(font.get("Type")), "Font");
  EXPECT_FALSE(object_as_name(std::nullopt));
  // The entry itself is a reference, not a name.
  EXPECT_FALSE(object_as_name(font.get("FontDescriptor")));
  EXPECT_EQ(object_as_reference(font.get("FontDescriptor")), (pdf::ObjectId{5, 0}));
  EXPECT_FALSE(object_as_reference(font.get("BaseFont")));
  EXPECT_FALSE(object_as_reference(std::nullopt));
}

TEST(FontObjectRoutines, LossyStrings) {
  EXPECT_FALSE(optional_lossy_string(std::nullopt));
  EXPECT_EQ(optional_lossy_string(std::string_view("caf\xC3\xA9")), "caf\xC3\xA9");
  // A lone 0xFF cannot occur in UTF-8, so it becomes U+FFFD (EF BF BD) while its neighbours stay.
  // The literals are split because \xFFb would be read as one longer hex escape.
  EXPECT_EQ(optional_lossy_string(std::string_view("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
}

TEST(FontObjectRoutines, FontFile3Reference) {
  struct Case {
    const char* descriptor;
    std::optional<pdf::ObjectId> found;
    std::optional<pdf::ObjectId> want;
  };
  // No object 9 exists in this PDF, so getting {9, 1} back shows that a reference already found
  // wins over the descriptor's own without being resolved.
  const pdf::ObjectId found{9, 1};
  for (const Case& c : {Case{"<< /FontFile3 7 0 R >>", std::nullopt, pdf::ObjectId{7, 0}},
                        Case{"<< /FontFile3 7 0 R >>", found, found},
                        Case{"<< /FontFile2 7 0 R >>", std::nullopt, std::nullopt},
                        Case{"<< /FontFile3 /NotAStream >>", std::nullopt, std::nullopt}}) {
    auto doc = font_pdf(c.descriptor);
    auto d = doc.object({5, 0});
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(font_file3_reference(c.found, *d), c.want) << c.descriptor;
  }
}

TEST(FontObjectRoutines, EmbeddedFontHasGlyphNameMap) {
  // An absent program and an empty one both answer no, so callers need not check for either first.
  EXPECT_FALSE(embedded_font_has_glyph_name_map(std::nullopt));
  EXPECT_FALSE(embedded_font_has_glyph_name_map(std::string()));
  EXPECT_TRUE(embedded_font_has_glyph_name_map(testing::test_program("mac_order.ttf")));
  EXPECT_FALSE(embedded_font_has_glyph_name_map(testing::test_program("mac_cmap.ttf")));
}

}  // namespace
}  // namespace folioscan::fonts
