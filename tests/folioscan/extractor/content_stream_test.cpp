// Interpreter: graphics and text state and the text-showing operators, as a
// table of content and the items it must give. Fonts: F1 has every glyph 500
// units wide; F2 has no widths (sizes are estimated).
#include "folioscan/extractor/content_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscan::extractor {
namespace {

// Decodes each row's content into operations, interprets them as page 3 and compares the items in
// order with those written in the row. The values are in page units, after the text matrix and the
// ctm: x and y are the lower left corner of the box, rotation is in degrees. F1 gives 500 of 1000
// units for a glyph, so a letter at size 10 is 5 wide and 10 high.
struct Expected {
  std::string text;
  float x, y, width, height, rotation;
};

struct Case {
  const char* name;
  std::string content;
  std::vector<Expected> items;
};

ContentExtraction run(const std::string& content, const ExtractionOptions& options = {}) {
  // Only F1 is registered, so F2 has no widths to look up and its text is estimated: "abcd" at
  // size 12 must come out 24 wide, half the size for a letter.
  SingleByteDecoder fonts;
  fonts.add_font("F1", 500, "Helvetica");
  auto decoded = content_decode::decode_operations(content, kMaxContentOperations);
  // EXPECT rather than ASSERT, as a fatal assertion returns void and cannot stand in a function
  // that returns a value.
  EXPECT_EQ(decoded.status, ContentDecodeStatus::Decoded);
  return interpret_operations(decoded.operations, fonts, 3, options);
}

TEST(ContentStreamTest, PlacesShownText) {
  std::string unbalanced;
  for (int i = 0; i < 1100; ++i) unbalanced += "q ";
  // The scale is set below 1100 saves and must be gone after as many restores: the letter comes
  // out 5 by 10, not 15 by 30.
  unbalanced += "3 0 0 3 0 0 cm ";
  for (int i = 0; i < 1100; ++i) unbalanced += "Q ";
  unbalanced += "BT /F1 10 Tf (a) Tj ET";

  // Widths add up by glyph: with 1 Tc "ab" takes 2 * (5 + 1) = 12, and the quote row's "a b" takes
  // 15 + 3 * 1 + 2 = 20. TJ numbers are thousandths of the size and negative ones move forward:
  // -300 -300 is a gap of 6, so "A B" is 5 + 6 + 5 = 16, while -1000 puts B at 15 as its own item.
  // Text that gives no item still advances, which is why "b" follows the invisible letter at 5 and
  // "a" follows two blanks at 10.
  const Case cases[] = {
      {"plain", "BT /F1 10 Tf 72 700 Td (Hello) Tj ET", {{"Hello", 72, 700, 25, 10, 0}}},
      {"char spacing", "BT /F1 10 Tf 1 Tc (ab) Tj (c) Tj ET", {{"ab", 0, 0, 12, 10, 0}, {"c", 12, 0, 6, 10, 0}}},
      {"word spacing", "BT /F1 10 Tf 2 Tw (a b) Tj ET", {{"a b", 0, 0, 17, 10, 0}}},
      {"horizontal scaling", "BT /F1 10 Tf 50 Tz (ab) Tj (c) Tj ET",
       {{"ab", 0, 0, 5, 10, 0}, {"c", 5, 0, 2.5f, 10, 0}}},
      {"ctm", "2 0 0 2 10 10 cm BT /F1 10 Tf (a) Tj ET", {{"a", 10, 10, 10, 20, 0}}},
      {"q restores", "q 2 0 0 2 0 0 cm Q BT /F1 10 Tf (a) Tj ET", {{"a", 0, 0, 5, 10, 0}}},
      {"unbalanced q is bounded", unbalanced, {{"a", 0, 0, 5, 10, 0}}},
      {"TJ kerning keeps one word", "BT /F1 10 Tf [(A) -100 (B)] TJ ET", {{"AB", 0, 0, 11, 10, 0}}},
      {"TJ gap adds one space", "BT /F1 10 Tf [(A) -300 -300 (B)] TJ ET", {{"A B", 0, 0, 16, 10, 0}}},
      {"TJ wide gap splits", "BT /F1 10 Tf [(A) -1000 (B)] TJ ET", {{"A", 0, 0, 5, 10, 0}, {"B", 15, 0, 5, 10, 0}}},
      {"TJ advances tm", "BT /F1 10 Tf [(A) 500] TJ (B) Tj ET", {{"A", 0, 0, 5, 10, 0}, {"B", 0, 0, 5, 10, 0}}},
      {"T* default leading", "BT /F1 10 Tf 0 100 Td (a) Tj T* (b) Tj ET",
       {{"a", 0, 100, 5, 10, 0}, {"b", 0, 88, 5, 10, 0}}},
      {"TD sets leading", "BT /F1 10 Tf 0 100 TD 0 -14 TD (a) Tj T* (b) Tj ET",
       {{"a", 0, 86, 5, 10, 0}, {"b", 0, 72, 5, 10, 0}}},
      {"quote operators", "BT /F1 10 Tf 14 TL 0 100 Td (a) ' 2 1 (a b) \" ET",
       {{"a", 0, 86, 5, 10, 0}, {"a b", 0, 72, 20, 10, 0}}},
      {"rotated text matrix", "BT /F1 10 Tf 0 1 -1 0 100 100 Tm (ab) Tj ET", {{"ab", 90, 100, 10, 10, 90}}},
      {"rise", "BT /F1 10 Tf 5 Ts (a) Tj ET", {{"a", 0, 5, 5, 10, 0}}},
      {"no widths: estimate", "BT /F2 12 Tf (abcd) Tj ET", {{"abcd", 0, 0, 24, 12, 0}}},
      {"default size 12", "BT /F1 Tf (a) Tj ET", {{"a", 0, 0, 6, 12, 0}}},
      {"Tf non-name keeps font, takes size", "BT /F2 12 Tf 1 10 Tf (a) Tj ET", {{"a", 0, 0, 5, 10, 0}}},
      {"BT resets render mode", "3 Tr BT /F1 10 Tf (a) Tj ET", {{"a", 0, 0, 5, 10, 0}}},
      {"invisible text", "BT 3 Tr /F1 10 Tf (a) Tj 0 Tr (b) Tj ET", {{"b", 5, 0, 5, 10, 0}}},
      {"Tj outside text object", "/F1 10 Tf (a) Tj [(b)] TJ", {}},
      {"quote outside text object", "/F1 10 Tf (a) '", {{"a", 0, -12, 5, 10, 0}}},
      {"empty and blank strings", "BT /F1 10 Tf () Tj (  ) Tj (a) Tj ET", {{"a", 10, 0, 5, 10, 0}}},
      {"cm needs six operands", "1 2 3 4 5 cm BT /F1 10 Tf (a) Tj ET", {{"a", 0, 0, 5, 10, 0}}},
      {"Tz ignores non-finite", "BT /F1 10 Tf 1" + std::string(40, '0') + " Tz (a) Tj ET", {{"a", 0, 0, 5, 10, 0}}},
      {"comment between operands", "BT /F1 10 % note\n Tf (a%b) Tj ET", {{"a%b", 0, 0, 15, 10, 0}}},
      {"shown tab is a space", "BT /F1 10 Tf (heart\tdisease) Tj ET", {{"heart disease", 0, 0, 65, 10, 0}}},
      {"escaped tab in TJ is a space", "BT /F1 10 Tf [(and\\t5.7%) -100 (\\tfrom)] TJ ET",
       {{"and 5.7% from", 0, 0, 66, 10, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(c.content);
    // The count must match before the loop indexes r.items. A mismatch returns from the whole
    // test, so the rows after it do not run; the trace above tells which row it was.
    ASSERT_EQ(r.items.size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const auto& got = r.items[i];
      const auto& want = c.items[i];
      EXPECT_EQ(got.text, want.text);
      EXPECT_NEAR(got.x, want.x, 1e-3);
      EXPECT_NEAR(got.y, want.y, 1e-3);
      EXPECT_NEAR(got.width, want.width, 1e-3);
      EXPECT_NEAR(got.height, want.height, 1e-3);
      EXPECT_NEAR(got.rotation, want.rotation, 1e-3);
      EXPECT_EQ(got.page, 3u);
    }
  }
}

TEST(ContentStreamTest, ItemFields) {
  // Mode 1 strokes the text, which stays visible. F2 and C0_F1 are not registered, so their items
  // carry the resource name as font, where F1 gives its base name.
  auto r = run("BT /F1 10 Tf 1 Tr (a\xAD\x01) Tj /F2 10 Tf (b) Tj /C0_F1 10 Tf (c) Tj ET");
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[0].text, "a");  // soft hyphen and control character dropped
  EXPECT_EQ(r.items[0].font, "Helvetica");
  EXPECT_EQ(r.items[0].font_resource, "F1");
  EXPECT_TRUE(r.items[0].measured_width);
  EXPECT_EQ(r.items[0].render_mode, std::optional<std::uint8_t>(1));
  EXPECT_EQ(r.items[1].font, "F2");
  EXPECT_FALSE(r.items[1].measured_width);
  EXPECT_EQ(r.items[2].font, "C0_F1");
  EXPECT_EQ(r.items[2].bold_evidence, common::kNoBoldEvidence);
  EXPECT_EQ(r.items[2].monospace, common::kPitchUndetermined);
  EXPECT_FALSE(r.has_invisible_text);
}

TEST(ContentStreamTest, InvisibleText) {
  EXPECT_TRUE(run("BT 3 Tr /F1 10 Tf (a) Tj ET").has_invisible_text);
  // An empty string in mode 3 does not set the flag; it takes text that would have been shown.
  EXPECT_FALSE(run("BT 3 Tr /F1 10 Tf () Tj ET").has_invisible_text);
  ExtractionOptions keep;
  keep.keep_invisible_text = true;
  auto r = run("BT 3 Tr /F1 10 Tf (a) Tj ET", keep);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].render_mode, std::optional<std::uint8_t>(3));
}

TEST(ContentStreamTest, RenderModeSaturates) {
  auto r = run("BT 1000000000000 Tr /F1 10 Tf (a) Tj ET");
  ASSERT_EQ(r.items.size(), 1u);  // mode 2147483647 is not the invisible mode
  // The paint state keeps the last mode from 0 to 7.
  EXPECT_EQ(r.items[0].render_mode, std::optional<std::uint8_t>(0));
}

}  // namespace
}  // namespace folioscan::extractor
