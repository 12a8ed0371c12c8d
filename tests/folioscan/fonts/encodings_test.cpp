// Base encodings, Differences arrays, the symbolic encoding rule and the
// standard-14 widths.
#include "folioscan/fonts/encodings.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/utf8.h"
#include "folioscan/pdf/document.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::fonts {
namespace {

// Checks the lookup tables behind simple fonts: base encodings from code to character, Differences
// arrays layered on top of them, the rule that picks a built-in symbolic encoding, and the
// standard-14 widths. The encoding and width tests call the lookups directly. The Differences
// tests read font dictionaries from a small PDF, because those functions take parsed objects. A
// lookup that finds nothing gives an empty result, not a default character or width.
TEST(BaseEncodings, TellingRows) {
  EXPECT_EQ(base_encoding_char(BaseEncodingId::WinAnsi, 0x81), char32_t{0x2022});
  EXPECT_EQ(base_encoding_char(BaseEncodingId::WinAnsi, 0xA0), char32_t{0x20});
  EXPECT_EQ(base_encoding_char(BaseEncodingId::MacRoman, 0xF0), char32_t{0xF8FF});
  EXPECT_EQ(base_encoding_char(BaseEncodingId::MacRoman, 0xAD), char32_t{0x2260});
  EXPECT_EQ(base_encoding_char(BaseEncodingId::Standard, 0x27), char32_t{0x2019});
  EXPECT_EQ(base_encoding_char(BaseEncodingId::MacExpert, 0x61), char32_t{0xF761});
  EXPECT_EQ(base_encoding_char(BaseEncodingId::Symbol, 0x41), char32_t{0x391});
  EXPECT_EQ(base_encoding_char(BaseEncodingId::ZapfDingbats, 0x48), char32_t{0x2605});
  EXPECT_FALSE(base_encoding_char(BaseEncodingId::Symbol, 0xF0));
  EXPECT_FALSE(base_encoding_char(BaseEncodingId::ZapfDingbats, 0x7F));
  EXPECT_FALSE(base_encoding_char(BaseEncodingId::Standard, 0x1F));
  EXPECT_EQ(byte_to_char_cp1252(0x93, true), char32_t{0x201C});
  EXPECT_EQ(byte_to_char_cp1252(0x81, true), char32_t{0x81});
  EXPECT_EQ(byte_to_char_cp1252(0x93, false), char32_t{0x93});
}

// Opens the same in-memory PDF anew for each test and keeps it in doc_ so that font can fetch
// dictionaries by object number. The document is optional because it can only be filled once
// opening has succeeded; a failed assertion in SetUp keeps the test body from running.
class DifferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folioscan::testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // A whole number sets the next code and each name then takes one code. Code 300 wraps to 300 -
    // 256 = 44, and the real number 65.0 does not move the count, so /g12 follows /fi at 46.
    b.set(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding << /Differences "
             "[0 /A /B 65 /C 300 /f_f_i /fi 65.0 /g12 /cid00034 /glyphs 10 /D 10 /E] >> >>");
    b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding >>");
    b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Aptos /Encoding << /Differences [1 /g431] >> >>");
    b.set(7, "<< /Type /Font /Subtype /Type1 /Encoding << /BaseEncoding /SymbolEncoding >> >>");
    auto doc = pdf::Document::open_bytes(b.build());
    ASSERT_TRUE(doc.ok());
    doc_.emplace(std::move(doc).value());
  }
  pdf::Object font(std::uint32_t n) { return *doc_->object({n, 0}); }
  std::optional<pdf::Document> doc_;
};

TEST_F(DifferencesTest, CodesNamesAndLigatures) {
  auto d = font_encoding_differences(font(3));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->code_to_char.at(0), U'A');
  EXPECT_EQ(d->code_to_char.at(1), U'B');
  EXPECT_EQ(d->code_to_char.at(65), U'C');
  EXPECT_EQ(d->code_to_text.at(44), "ffi");        // 300 sets code 44
  EXPECT_EQ(d->code_to_char.at(45), char32_t{0xFB01});
  EXPECT_EQ(d->gid_glyphs.size(), 2u);             // g12 at 46, cid00034 at 47
  EXPECT_EQ(d->gid_glyphs[0].first, 46);
  EXPECT_EQ(d->unmapped_glyphs.at(48), "glyphs");
  EXPECT_EQ(d->code_to_char.at(10), U'E');         // the later name wins
  EXPECT_EQ(d->named_codes.count(10), 1u);
  // The flag tells the cid form from the g form, which is accepted in either case.
  EXPECT_EQ(parse_gid_glyph_name("cid00034"), (std::pair<std::uint16_t, bool>{34, true}));
  EXPECT_EQ(parse_gid_glyph_name("G12"), (std::pair<std::uint16_t, bool>{12, false}));
  // A prefix without digits is refused, as is 65536, one more than 16 bits can hold.
  EXPECT_FALSE(parse_gid_glyph_name("gid"));
  EXPECT_FALSE(parse_gid_glyph_name("g65536"));
  auto aptos = font_encoding_differences(font(6));
  // For the BaseFont Aptos, glyph 431 is read directly as U+FB00, the ff ligature, while g12 in
  // font 3 stays a glyph number.
  EXPECT_EQ(aptos->code_to_char.at(1), char32_t{0xFB00});
  EXPECT_FALSE(font_encoding_differences(font(7)));  // not a standard BaseEncoding, no Differences
}

TEST_F(DifferencesTest, SymbolicEncoding) {
  // The font name counts only while there is no explicit Encoding: font 5 is also named Symbol but
  // gets no built-in encoding.
  EXPECT_EQ(builtin_symbolic_encoding(font(4)), BaseEncodingId::Symbol);
  EXPECT_FALSE(builtin_symbolic_encoding(font(5)));
  EXPECT_FALSE(builtin_symbolic_encoding(font(3)));
}

TEST(Standard14, TablesAndWidths) {
  // Turns the null pointer for an unknown font into "none", so a failure prints a name.
  auto name = [](const char* f) {
    auto* t = standard14_metrics(f);
    return t ? std::string(t->name) : std::string("none");
  };
  // A subset prefix is removed in upper or lower case before the name is matched. Known aliases
  // resolve to a standard font, but a style added to Symbol does not.
  EXPECT_EQ(name("ABCDEF+Arial-BoldMT"), "Helvetica-Bold");
  EXPECT_EQ(name("abcdef+Arial"), "Helvetica");
  EXPECT_EQ(name("TimesNewRomanPS-BoldItalicMT"), "Times-BoldItalic");
  EXPECT_EQ(name("Courier-Oblique"), "Courier");
  EXPECT_EQ(name("SymbolMT"), "Symbol");
  EXPECT_EQ(name("ZapfDingbatsITC"), "ZapfDingbats");
  EXPECT_EQ(name("Symbol-Bold"), "none");
  EXPECT_EQ(name("Calibri"), "none");
  // The no-break space has the width of a space and the soft hyphen that of a hyphen.
  EXPECT_EQ(standard14_char_width("Helvetica", 0xA0), 278);
  EXPECT_EQ(standard14_char_width("Helvetica", 0xAD), 333);
  EXPECT_FALSE(standard14_char_width("Helvetica", 0x416));
  // Both letters are 556 wide, giving 1112. In the next check the result stops at 65535, the
  // 16-bit maximum, instead of wrapping.
  EXPECT_EQ(standard14_text_width("Helvetica", "ab", 0), 1112);
  EXPECT_EQ(standard14_text_width("Helvetica", fonts::text::utf8_of(0x416), 65300), 65535);
  for (const auto& t : kStandard14Tables) {
    // Strict order also rules out a character listed twice.
    for (std::size_t i = 1; i < t.count; ++i) ASSERT_LT(t.pairs[i - 1].ch, t.pairs[i].ch) << t.name;
  }
}

}  // namespace
}  // namespace folioscan::fonts
