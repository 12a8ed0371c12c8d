// Simple-font code tables: encodings, glyph-index names resolved through the
// program or not at all, and the override of ToUnicode maps that only echo
// the codes of a Type1 font whose Differences redefine them.
#include "folioscan/fonts/code_tables.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/font_fixtures.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {
namespace {

using folioscan::testing::one_font_pdf;
using folioscan::testing::open_pdf;
using folioscan::testing::page_font_map;
using folioscan::testing::PdfBuilder;
using folioscan::testing::test_program;

// Builds one-page PDFs and checks the code table derived for each font resource name. The helper
// scans the whole document for character maps first, then combines them with the page's fonts and
// a new program cache. Depending on the font, a table holds a named encoding, characters found
// through glyph numbers, or texts that replace a ToUnicode map. Codes that nothing can decode are
// reported outside the tables.
SimpleFontCodeMap code_map(const pdf::Document& doc) {
  auto maps = fonts::tounicode::scan_document_char_maps(doc);
  FontProgramCache cache;
  return simple_font_code_map(page_font_map(doc), maps, cache);
}

TEST(CodeTables, EncodingNamesAndEmptyFonts) {
  auto b = one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>");
  // Without an Encoding entry the font gets no table at all, rather than an empty one.
  auto none = code_map(open_pdf(b));
  EXPECT_TRUE(none.tables.empty());
  b.set(4, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>");
  auto named = code_map(open_pdf(b));
  ASSERT_EQ(named.tables.count("F1"), 1u);
  const auto& t = named.tables.at("F1");
  EXPECT_EQ(t.name_encoding, BaseEncodingId::WinAnsi);
  // A named encoding is recorded by its id alone and is not expanded into per-code entries.
  EXPECT_TRUE(t.code_chars.empty() && t.code_texts.empty() && t.blank_codes.empty());
}

// The program stream in object 6 is written in either case; with_program decides only whether the
// descriptor refers to it.
PdfBuilder glyph_index_pdf(const char* subtype, const char* differences, bool with_program) {
  auto b = one_font_pdf();
  b.set(4, std::string("<< /Type /Font /Subtype /") + subtype + " /BaseFont /VtTest /Encoding << /Differences [" +
               differences + "] >> /FontDescriptor 5 0 R /FontMatrix [0.001 0 0 0.001 0 0] >>");
  b.set(5, std::string("<< /Type /FontDescriptor /Flags 32 ") + (with_program ? "/FontFile2 6 0 R" : "") + " >>");
  b.set_flate_stream(6, "", test_program("unnamed.ttf"));
  return b;
}

TEST(CodeTables, GlyphIndexNames) {
  // Differences numbers the names from 48, so glyph 36 belongs to code 48 and glyph 37 to code 49;
  // the embedded program turns them into A and B.
  auto decoded = code_map(open_pdf(glyph_index_pdf("TrueType", "48 /g36 /g37", true)));
  EXPECT_TRUE(decoded.undecodable_codes.empty());
  EXPECT_EQ(decoded.tables.at("F1").code_chars, (std::map<std::uint8_t, char32_t>{{48, U'A'}, {49, U'B'}}));
  EXPECT_EQ(decoded.tables.at("F1").named_codes, (std::set<std::uint8_t>{48, 49}));

  // Only the codes nothing decodes are kept, each on its own: the program's
  // glyph 36 decodes code 49 while glyph 17 leaves code 48 without text.
  const std::map<std::string, UndecodableCodes> none;
  const std::map<std::string, UndecodableCodes> code_48{{"F1", {48}}};
  struct Case {
    const char* subtype;
    const char* differences;
    bool program;
    std::map<std::string, UndecodableCodes> expected;
  };
  // Without a program each glyph-number name is undecodable, and the 50 in the third row restarts
  // the count, giving 48 and 50. A Type3 font reports nothing, even for glyph 17, which the
  // TrueType row could not decode.
  for (const Case& c : {Case{"TrueType", "48 /g17 /g36", true, code_48}, Case{"TrueType", "48 /g36", false, {{"F1", {48}}}},
                        Case{"TrueType", "48 /g17 50 /g18", false, {{"F1", {48, 50}}}},
                        Case{"Type3", "48 /g17", true, none}}) {
    const auto got = code_map(open_pdf(glyph_index_pdf(c.subtype, c.differences, c.program))).undecodable_codes;
    // Copied into a std::map so it can be compared with the expected value and printed in a fixed
    // order.
    const std::map<std::string, UndecodableCodes> sorted(got.begin(), got.end());
    EXPECT_EQ(sorted, c.expected) << c.differences;
  }
}

// Each entry maps a code to the character of the same number, such as 0x41 to U+0041, so the map
// says nothing beyond the codes themselves. The digits echo too but are not renamed by the
// Differences.
const char* kEchoToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "4 beginbfchar <41> <0041> <42> <0042> <43> <0043> <44> <0044> endbfchar\n"
    "6 beginbfchar <30> <0030> <31> <0031> <32> <0032> <33> <0033> <34> <0034> <35> <0035> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Differences starts at 65, which is 0x41, so alpha to delta land on the codes that the ToUnicode
// map reads as A to D. FirstChar and LastChar cover none of these codes, and the override is
// expected all the same. Only the reference to the CFF program changes between the two variants.
PdfBuilder echo_pdf(bool with_cff) {
  auto b = one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+VtTest /FirstChar 200 /LastChar 210 "
           "/Encoding << /Differences [65 /alpha /beta /gamma /delta] >> /ToUnicode 5 0 R /FontDescriptor 6 0 R >>");
  b.set_stream(5, "", kEchoToUnicode);
  b.set(6, std::string("<< /Type /FontDescriptor /Flags 4 ") + (with_cff ? "/FontFile3 7 0 R" : "") + " >>");
  b.set_flate_stream(7, "/Subtype /Type1C", test_program("greek.cff"));
  return b;
}

TEST(CodeTables, EchoingToUnicodeIsOverriddenByTheDifferences) {
  auto with = code_map(open_pdf(echo_pdf(true)));
  ASSERT_EQ(with.tables.count("F1"), 1u);
  // Just the four renamed codes are overridden; the echoed digits 0x30 to 0x35 must not appear.
  const std::map<std::uint8_t, std::string> greek{{0x41, fonts::text::utf8_of(0x3B1)},
                                                  {0x42, fonts::text::utf8_of(0x3B2)},
                                                  {0x43, fonts::text::utf8_of(0x3B3)},
                                                  {0x44, fonts::text::utf8_of(0x3B4)}};
  EXPECT_EQ(with.tables.at("F1").override_texts, greek);
  // Without the embedded program the map is left alone. The table itself must still exist, since
  // at() throws on a missing key.
  auto without = code_map(open_pdf(echo_pdf(false)));
  EXPECT_TRUE(without.tables.at("F1").override_texts.empty());
}

TEST(CodeTables, LaterNameOfTheSameTextWins) {
  auto b = one_font_pdf();
  // Both names read as "F\xEF\xBF\xBD" once their invalid byte is replaced.
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font "
           "<< /F#80 4 0 R /F#81 5 0 R >> >> >>");
  // The two fonts differ in their encoding, which shows whose table was kept under the shared
  // name: the second one, MacRoman.
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /A /Encoding /WinAnsiEncoding >>");
  b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /B /Encoding /MacRomanEncoding >>");
  auto m = code_map(open_pdf(b));
  ASSERT_EQ(m.tables.size(), 1u);
  EXPECT_EQ(m.tables.begin()->second.name_encoding, BaseEncodingId::MacRoman);
}

TEST(CodeTables, CheckedDecoding) {
  fonts::tounicode::CMap m;
  m.code_length = 1;
  // One code for each outcome: clean text, U+FFFD, empty text and a lone control character. Code
  // 0x45 has no entry at all. Only the first passes, and clean_codes must agree with the
  // single-code check.
  m.code_texts[0x41] = "A";
  m.code_texts[0x42] = fonts::text::utf8_of(0xFFFD);
  m.code_texts[0x43] = "";
  m.code_texts[0x44] = "\x01";
  EXPECT_TRUE(decode_bytes_checked(m, 0x41));
  for (std::uint8_t c : {0x42, 0x43, 0x44, 0x45}) EXPECT_FALSE(decode_bytes_checked(m, c)) << int(c);
  EXPECT_EQ(clean_codes(m), std::vector<std::uint8_t>{0x41});
}

}  // namespace
}  // namespace folioscan::fonts
