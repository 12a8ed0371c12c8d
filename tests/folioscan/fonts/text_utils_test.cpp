// Character classes, text cleaning, PDF text strings, page numbers and
// font-name words.
#include "folioscan/fonts/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::text_utils {
namespace {

// Spells test characters by code point, so that invisible ones such as U+00AD and combining ones
// such as U+064E stay legible in the strings below.
std::string u8(char32_t c) { return fonts::text::utf8_of(c); }

TEST(TextUtils, Classes) {
  // U+11A8 is a Hangul jamo and counts as CJK; U+20000, the first ideograph of Extension B, does
  // not, so a true answer can't be expected for the supplementary ideographs there.
  EXPECT_TRUE(is_cjk_char(0x11A8));
  EXPECT_FALSE(is_cjk_char(0x20000));
  // U+FEFF is the byte order mark, but it is also the last code point of the Arabic Presentation
  // Forms-B block and is classed with it. U+FB1D is a Hebrew presentation form.
  EXPECT_FALSE(is_rtl_char(0x860));
  EXPECT_TRUE(is_rtl_char(0xFB1D));
  EXPECT_TRUE(is_rtl_char(0xFEFF));
  EXPECT_FALSE(contains_rtl_letter(u8(0x64E) + u8(0x650)));  // harakat only
  EXPECT_TRUE(contains_rtl_letter("a" + u8(0x5D0)));
  EXPECT_FALSE(has_two_rtl_letters("a" + u8(0x5D0)));
  // The share of letters decides, not their mere presence: two Hebrew letters of five are too few,
  // three of five are enough.
  EXPECT_FALSE(is_mostly_rtl("abc" + u8(0x5D0) + u8(0x5D1)));
  EXPECT_TRUE(is_mostly_rtl("ab" + u8(0x5D0) + u8(0x5D1) + u8(0x5D2)));
  EXPECT_FALSE(is_mostly_rtl("abc"));
}

TEST(TextUtils, CleaningAndPdfStrings) {
  // Each odd character tests one rule: the control U+0007 and the soft hyphen vanish, the ligature
  // U+FB01 opens into "fi", and the em space U+2003 becomes a plain space.
  std::string in = "a" + u8(7) + "b" + u8(0xFB01) + "c" + u8(0x2003) + "d" + u8(0xAD);
  EXPECT_EQ(strip_control_chars(in), "abfic d");
  // The lengths are given because the strings hold NUL bytes. After the FE FF mark the text is
  // big-endian UTF-16: 00 41 is "A", and the high surrogate D800 with no partner becomes U+FFFD.
  EXPECT_EQ(decode_pdf_text_string(std::string("\xFE\xFF\0A\xD8\0", 6)), "A" + u8(0xFFFD));
  // A last byte without its pair (42) is dropped, not replaced.
  EXPECT_EQ(decode_pdf_text_string(std::string("\xFE\xFF\0A\x42", 5)), "A");
  // Without the FE FF mark each byte is a character of its own, and E9 reads as é.
  EXPECT_EQ(decode_pdf_text_string("\xE9"), u8(0xE9));
  EXPECT_TRUE(starts_with_c0_or_c2("C2_0"));
  EXPECT_TRUE(starts_with_c0_or_c2("C0_12"));
  // The underscore is part of the prefix, so "C2" alone fails.
  EXPECT_FALSE(starts_with_c0_or_c2("C2"));
  EXPECT_FALSE(starts_with_c0_or_c2("C1_0"));
}

TEST(TextUtils, PageNumbersAndLabels) {
  // The two answers are independent. "Page" alone passes as number text but is no label, while
  // "PAGE 7." is a label but no number text, so neither check can stand in for the other. Length
  // matters as well: "12" passes both and "12345" neither.
  struct Case {
    const char* text;
    bool number;
    bool label;
  };
  const Case cases[] = {
      {"12", true, true},          {"12345", false, false},      {"- 7 -", true, true},
      {"Page", true, false},       {"page of", true, false},     {"Page 3 of 10", true, true},
      {"page 3 of 10 final", true, false}, {"page 3 of", false, false}, {"3 of 10", true, true},
      {"3 of 10 pages", false, false}, {"Page 4 - Results", false, false}, {"page 4a", false, false},
      {"page12", true, true},     {"Pages 3", false, false},    {"PAGE 7.", false, true},
      {"page 2 of 9:", false, true}, {"Page 3 shows the figures for the year", false, false},
      {"1.", false, false},        {"page 3 of 10.5", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_page_number_text(c.text), c.number) << c.text;
    EXPECT_EQ(is_page_label(c.text), c.label) << c.text;
  }
}

// Words split at every Unicode white space, well-formed characters kept as
// they stand and each ill-formed byte read as U+FFFD.
TEST(TextUtils, WordsSplitAtUnicodeSpaceAndRepairBadBytes) {
  const std::string fffd = u8(0xFFFD);
  // A replacement stands for one bad byte, not for one bad sequence: C0 AF gives two and the
  // surrogate ED A0 80 gives three. Bad bytes don't split a word, while U+00A0, the no-break
  // space, does.
  const struct {
    std::string in;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"  one two\tthree ", {"one", "two", "three"}},
      {"a" + u8(0xA0) + "b" + u8(0x3000) + u8(0x2009) + "c", {"a", "b", "c"}},
      {u8(0xE9) + "t" + u8(0xE9) + " " + u8(0x1F600) + u8(0x5D0), {u8(0xE9) + "t" + u8(0xE9), u8(0x1F600) + u8(0x5D0)}},
      {"x\xFFy \xC0\xAF", {"x" + fffd + "y", fffd + fffd}},
      {"ab\xE2\x82", {"ab" + fffd + fffd}},             // cut short at the end
      {"\xED\xA0\x80z", {fffd + fffd + fffd + "z"}},  // an encoded surrogate
      {fffd + " " + fffd, {fffd, fffd}},                    // a real U+FFFD stays one
      {"\xFF a " + u8(0xE9) + "\xFFx" + u8(0x3000) + "y", {fffd, "a", u8(0xE9) + fffd + "x", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.in), c.want) << c.in;
}

TEST(TextUtils, CharCountOverEveryLengthAndAlignment) {
  // Well-formed text of one- to four-byte characters: as many as decoding
  // gives, at every length across the eight-byte steps and their sums.
  const std::vector<std::string> pieces = {"a", u8(0xE9), u8(0x20AC), u8(0x1F600), " "};
  std::string text;
  // The check comes before the append, so the empty text is covered too.
  for (std::size_t i = 0; i < 700; ++i) {
    EXPECT_EQ(text::char_count(text), text::decode_utf8(text).size()) << text.size();
    // Any five steps from a multiple of five use each piece once, and i / 5 turns their order:
    // steps 0 to 4 take pieces 0, 2, 4, 1, 3 and steps 5 to 9 take 1, 3, 0, 2, 4. Such a round
    // adds 11 bytes, an odd number, so the characters drift over every alignment to eight bytes.
    text += pieces[(i * 7 + i / 5) % pieces.size()];
  }
  // Stray continuation bytes start no character.
  const std::string stray(300, '\x80');
  // 300 bytes make 37 full steps of eight and four bytes over, so both the stepped part and the
  // remainder must count nothing.
  EXPECT_EQ(text::char_count(stray), 0u);
  EXPECT_EQ(text::char_count(stray + "ab" + stray + u8(0xE9)), 3u);
}

TEST(TextUtils, FontNameWords) {
  auto parts = split_camel_case("TimesNewRomanPSMT");
  EXPECT_EQ(parts, (std::vector<std::string_view>{"Times", "New", "Roman", "PSMT"}));
  // A capital opens a new part after a small letter, but not after a digit ("a1B") or after
  // another capital ("XBd").
  EXPECT_EQ(split_camel_case("a1B").size(), 1u);
  EXPECT_EQ(split_camel_case("XBd").size(), 1u);
  for (const char* n : {"Arial-ItalicMT", "Foo-Oblique", "Foo_It", "FooKursiv", "Arial-ITCBold"}) {
    EXPECT_TRUE(is_italic_font_name(n)) << n;
  }
  // "Ital" at the start of a family name is no style mark.
  EXPECT_FALSE(is_italic_font_name("Italia-Regular"));
}

TEST(TextUtils, FontWeightFromName) {
  struct Case {
    const char* name;
    // Empty when the name tells no weight, which is not the same as 400: "ArialMT" gives none,
    // "TimesNewRomanPSMT" gives 400.
    std::optional<std::uint16_t> weight;
  };
  // A W number counts in hundreds from 1 to 9: W6 is 600 and w09 is 900, but W0 and W10 give
  // nothing. Full words match in either case, yet the short "Bd" only as written, so "bd" and "BD"
  // fail. Where several words meet, bold beats light and medium, and extra bold beats bold:
  // "arialextraboldmt" is 800, not 700.
  const Case cases[] = {
      {"ABCDEF+Arial-BoldMT", 700},      {"TimesNewRomanPSMT", 400},
      {"BookAntiqua", std::nullopt},     {"FranklinGothicMediumCond", 500},
      {"GothicMediumAntique", std::nullopt}, {"HiraginoSans-W6", 600},
      {"Foo-W10", std::nullopt},         {"Foo-W0", std::nullopt},
      {"Foo-W+", std::nullopt},          {"Foo-w09", 900},
      {"Foo-XBd", 800},                  {"Foo-BOLD", 700},
      {"Foo-SemiBold", 600},             {"Foo-ExtraLight", 200},
      {"Foo-UltraBlack", 900},           {"arialbold", 700},
      {"Foo-lightbold", 700},            {"ArialMT", std::nullopt},
      {"Foo-Medium-Bold", 700},          {"Foo-bd", std::nullopt},
      {"Foo-BD", std::nullopt},          {"Foo-Bd", 700},
      {"arialextraboldmt", 800},         {"Helvetica", std::nullopt},
      {"", std::nullopt},                {"Foo-Lt", 300},
  };
  for (const auto& c : cases) EXPECT_EQ(font_weight_from_name(c.name), c.weight) << c.name;
}

TEST(TextUtils, BoldFontName) {
  for (const char* n : {"Arial-BoldMT", "Foo-Medi", "Foo-Semibold", "Roboto-Medium", "Foo_Bd"}) {
    EXPECT_TRUE(is_bold_font_name(n)) << n;
  }
  // "Medium" alone passes for bold above, but not once "Italic" follows it.
  for (const char* n : {"Foo-MediumItalic", "Foo", "Helvetica-Light", "Roboto-MediumItalic"}) {
    EXPECT_FALSE(is_bold_font_name(n)) << n;
  }
}

TEST(TextUtils, TexBoldExtendedName) {
  for (const char* n : {"CMBX12", "ABCDEF+CMBX10", "CMSSBX10", "SFBX1095"}) EXPECT_TRUE(is_tex_bold_extended_name(n)) << n;
  // The BX must stand in the name itself: in "ABCDBX+CMR10" it belongs to the subset prefix.
  // "CMBXTI" has it but no size after it.
  for (const char* n : {"CMR10", "CMBXTI", "Boxes10", "ABCDBX+CMR10", ""}) EXPECT_FALSE(is_tex_bold_extended_name(n)) << n;
}

}  // namespace
}  // namespace folioscan::fonts::text_utils
