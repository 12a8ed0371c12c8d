// The built-in encoding of Type 1 programs read from their clear text, and its
// application to a font's code tables.
#include "folioscan/fonts/type1_encoding.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/font_fixtures.h"

namespace folioscan::fonts::type1 {
namespace {

using fonts::Type1Encoding;
using fonts::Type1EncodingCustom;
using fonts::Type1EncodingNotFound;
using fonts::Type1EncodingStandard;

// The notice holds nested and escaped parentheses, and FontInfo is a dictionary of its own. The
// reader must step over both without losing its depth, or it would miss the top-level /Encoding
// after them.
const char* kHead =
    "%!PS-AdobeFont-1.0: Test 001.000\n"
    "11 dict begin\n"
    "/FontInfo 9 dict dup begin /Notice (a (nested) string \\) here) readonly def end readonly def\n"
    "/FontName /Test def\n";
// The usual PostScript opening of a custom encoding: the loop sets all 256 codes to .notdef, which
// leaves no entries until the dup lines add some.
const char* kInit = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
// eexec closes the clear text. The bytes after it stand in for the binary part, which the reader
// must not need.
const char* kTail = "currentfile eexec\n\x81\x92garbage";

std::string program(const std::string& encoding) { return std::string(kHead) + encoding + kTail; }

TEST(Type1Encoding, ReadsTheClearText) {
  struct Case {
    std::string program;
    // A Type1EncodingCustom without entries differs from Type1EncodingNotFound: the first is an
    // encoding that was read and names no glyph, the second means none could be read.
    Type1Encoding want;
  };
  const Type1EncodingCustom ab{{65, "A"}, {66, "B"}};
  // StandardEncoding counts only when def closes it, with or without readonly. An array may have 1
  // to 256 places, and codes must lie in 0 to 255: 256 and -1 spoil the whole reading, but 200
  // passes in an array of 10. The last entry for a code wins, and .notdef removes it. The loop is
  // accepted only if it puts .notdef.
  const Case cases[] = {
      {program(std::string(kInit) + "dup 65 /A put\ndup 66 /B put\nreadonly def\n"), ab},
      {program("/Encoding StandardEncoding def\n"), Type1EncodingStandard{}},
      {program("/Encoding StandardEncoding readonly def\n"), Type1EncodingStandard{}},
      {program("/Encoding StandardEncoding put\n"), Type1EncodingNotFound{}},
      {program("/Encoding 0 array dup 65 /A put def\n"), Type1EncodingNotFound{}},
      {program("/Encoding 257 array dup 65 /A put def\n"), Type1EncodingNotFound{}},
      {program("/Encoding 256 dict\n"), Type1EncodingNotFound{}},
      {program("/Encoding 10 array dup 200 /E put def\n"), Type1EncodingCustom{{200, "E"}}},
      {program("/Encoding 256 array dup 256 /x put def\n"), Type1EncodingNotFound{}},
      {program("/Encoding 256 array dup -1 /x put def\n"), Type1EncodingNotFound{}},
      {program("/Encoding 256 array dup 65 /A put dup 65 /.notdef put def\n"), Type1EncodingCustom{}},
      {program("/Encoding 256 array dup 65 /A put dup 65 /C put def\n"), Type1EncodingCustom{{65, "C"}}},
      {program("/Encoding 256 array 0 1 255 {1 index exch /x put} for def\n"), Type1EncodingNotFound{}},
      {program("/Encoding 256 array 0 1 255 {1 index exch /.notdef} for def\n"), Type1EncodingNotFound{}},
      // Only the /Encoding at the top level counts.
      {std::string("10 dict begin /FontInfo 2 dict dup begin /Encoding StandardEncoding def end def\n") + kTail,
       Type1EncodingNotFound{}},
      {std::string(kHead) + kInit + "dup 65 /A put readonly def\n", Type1EncodingNotFound{}},  // no eexec
      {std::string("\x80\x01\x10\x00\x00\x00", 6) + program("/Encoding StandardEncoding def\n"),
       Type1EncodingStandard{}},
      {std::string(kHead) + "/Encoding (unterminated", Type1EncodingNotFound{}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_program_encoding(c.program), c.want) << c.program;
}

TEST(Type1Encoding, Tokens) {
  // next_token moves this cursor forward, so the loop ends when no token is left. Comments yield
  // nothing, names lose their slash, and strings come out with empty text. After <4142> the next
  // two signs close the dictionary; the lone one after the bracket is a plain word.
  Cursor c = "  % comment\n/Name<<(a(b)\\))<4142>>>[{}]> word% x\n";
  std::vector<std::pair<TokenKind, std::string>> got;
  while (auto t = next_token(c)) got.emplace_back(t->kind, std::string(t->text));
  using K = TokenKind;
  std::vector<std::pair<TokenKind, std::string>> want{
      {K::LiteralName, "Name"}, {K::Open, ""},  {K::String, ""}, {K::String, ""}, {K::Close, ""}, {K::Open, ""},
      {K::Open, ""},            {K::Close, ""}, {K::Close, ""},  {K::Word, ">"},  {K::Word, "word"}};
  EXPECT_EQ(got, want);
  // A hex string that never closes gives no token at all, not a partial one.
  Cursor open_hex = "<41";
  EXPECT_FALSE(next_token(open_hex));
  EXPECT_EQ(parse_integer("+12"), 12);
  EXPECT_EQ(parse_integer("-7"), -7);
  // The last value is too large for 64 bits and must be refused, not wrapped.
  for (const char* bad : {"", "+", "-", "1a", "+-1", "99999999999999999999"}) EXPECT_FALSE(parse_integer(bad)) << bad;
}

using folioscan::testing::font_object;
using folioscan::testing::one_font_pdf;
using folioscan::testing::open_pdf;

TEST(Type1Encoding, AppliedToCodeTablesAndCached) {
  auto b = one_font_pdf();
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Test /FontDescriptor 5 0 R >>");
  b.set(5, "<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontFile 6 0 R >>");
  // One code for each outcome: 65 reads as the single character A, 66 as the two-letter text "fi",
  // and 67 names a private-use character, which gives neither.
  b.set_flate_stream(6, "", program(std::string(kInit) + "dup 65 /A put dup 66 /f_i put dup 67 /uniE000 put def\n"));
  // A TrueType font and one whose Encoding names a base encoding are left alone.
  b.set(7, "<< /Type /Font /Subtype /TrueType /BaseFont /Test /FontDescriptor 5 0 R >>");
  // Objects 7 and 8 share descriptor 5 with the first font, and so the same program. Nothing but
  // the font dictionary can explain why they are passed over.
  b.set(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Test /Encoding << /BaseEncoding /WinAnsiEncoding >> "
           "/FontDescriptor 5 0 R >>");
  auto doc = open_pdf(b);
  // Shared by all the calls below, which is what lets the last one find the first one's reading.
  fonts::FontProgramCache cache;
  std::optional<fonts::BaseEncodingId> base;
  std::map<std::uint8_t, char32_t> chars;
  std::map<std::uint8_t, std::string> texts;
  std::set<std::uint8_t> named;
  apply_embedded_encoding(font_object(doc), cache, base, chars, texts, named);
  EXPECT_FALSE(base);
  EXPECT_EQ(chars, (std::map<std::uint8_t, char32_t>{{65, U'A'}}));
  EXPECT_EQ(texts, (std::map<std::uint8_t, std::string>{{66, "fi"}}));
  // These are the codes the encoding leaves at .notdef: 256 less the space and 65, 66 and 67,
  // which is 252. Code 67 stays out although it got no text, since the program does name a glyph
  // for it.
  EXPECT_EQ(named.size(), 256u - 4u);  // all but space and the three entry codes
  EXPECT_FALSE(named.count(0x20) || named.count(65) || named.count(67));
  ASSERT_EQ(cache.type1_encodings.size(), 1u);

  for (std::uint32_t other : {7u, 8u}) {
    // Fresh containers for each font, since results left from the first call would hide whether
    // this one added anything.
    std::map<std::uint8_t, char32_t> c2;
    std::map<std::uint8_t, std::string> t2;
    std::set<std::uint8_t> n2;
    std::optional<fonts::BaseEncodingId> b2;
    apply_embedded_encoding(font_object(doc, other), cache, b2, c2, t2, n2);
    EXPECT_TRUE(c2.empty() && t2.empty() && n2.empty() && !b2) << other;
  }
  // The cached reading is used, whatever the stream holds now.
  cache.type1_encodings.begin()->second = fonts::Type1EncodingStandard{};
  // The stream still holds the custom entries, so only the altered cache entry can give Standard
  // here. A standard encoding comes back as the base and not as single codes.
  std::optional<fonts::BaseEncodingId> b3;
  apply_embedded_encoding(font_object(doc), cache, b3, chars, texts, named);
  EXPECT_EQ(b3, fonts::BaseEncodingId::Standard);
}

}  // namespace
}  // namespace folioscan::fonts::type1
