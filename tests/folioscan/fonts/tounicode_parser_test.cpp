// The ToUnicode parser's edge cases, as a table of small streams.
#include "folioscan/fonts/tounicode_parser.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {
namespace {


// The count before beginbfchar stays 1 however many pairs are passed. Tests with more pairs rely
// on the parser reading on to the end of the section instead of stopping at the count.
std::string bfchar(const std::string& pairs, const std::string& codespace = "") {
  std::string s;
  if (!codespace.empty()) s += "1 begincodespacerange " + codespace + " endcodespacerange\n";
  return s + "1 beginbfchar\n" + pairs + "\nendbfchar\n";
}
std::string bfrange(const std::string& entries) { return "1 beginbfrange\n" + entries + "\nendbfrange\n"; }

TEST(ToUnicodeParser, CodeLengthFromCodespaceAndSources) {
  struct Case {
    std::string stream;
    // In bytes.
    int code_length;
  };
  // The width of the source codes decides, not the codespace: <01> under <0000> <FFFF> still gives
  // 1, and <0001> under <00> <FF> gives 2.
  const Case cases[] = {
      {bfchar("<0001> <0041>"), 2},
      {bfchar("<01> <0041>"), 1},
      {bfchar("<01> <0041>", "<0000> <FFFF>"), 1},
      {bfchar("<0001> <0041>", "<00> <FF>"), 1},
      {bfchar("<000001> <0041>", "<000000> <FFFFFF>"), 3},
      {bfchar("<0001> <0041>", "<000> <FFF>"), 2},
  };
  for (const auto& c : cases) {
    auto m = parse_cmap(c.stream);
    ASSERT_TRUE(m) << c.stream;
    EXPECT_EQ(m->code_length, c.code_length) << c.stream;
  }
}

TEST(ToUnicodeParser, SourcesAndDestinations) {
  // Sources are read by value, so <00000041> is code 0x41, while <010000> lies beyond 16 bits and
  // is dropped. White space inside a hex string is skipped. Of the 15 entries five are dropped,
  // which leaves the ten texts counted below.
  auto m = parse_cmap(bfchar("<00000041> <0058>\n<010000> <0059>\n<0001> <D835DC00>\n<0002> <D835>\n"
                             "<0003> <0066 0069>\n<0004> <0009000A>\n<0005> <000A000D>\n<0006> <00200020>\n"
                             "<0007> <00AD002D>\n<0008> <002D002D>\n<0009> <41>\n<000A> <A0>\n<000B> <1F>\n"
                             "<000C> <7F>\n<000D> <414>"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->lookup(0x41).text, "X");
  EXPECT_EQ(m->code_texts.size(), 10u);  // 010000, D835, 1F, 7F and 414 dropped
  // The surrogates D835 DC00 join to 0x10000 + (0x35 << 10) + 0 = 0x1D400.
  EXPECT_EQ(m->lookup(1).text, fonts::text::utf8_of(0x1D400));
  EXPECT_EQ(m->lookup(2).kind, LookupKind::Unmapped);
  EXPECT_EQ(m->lookup(3).text, "fi");
  EXPECT_EQ(m->lookup(4).text, "\t");
  // A line feed with a carriage return shrinks to one space, but two real spaces stay two.
  // Likewise a soft hyphen with a hyphen is one hyphen, and two hyphens stay.
  EXPECT_EQ(m->lookup(5).text, " ");
  EXPECT_EQ(m->lookup(6).text, "  ");
  EXPECT_EQ(m->lookup(7).text, "-");
  EXPECT_EQ(m->lookup(8).text, "--");
  EXPECT_EQ(m->lookup(9).text, "A");
  EXPECT_EQ(m->lookup(10).text, fonts::text::utf8_of(0xA0));
}

TEST(ToUnicodeParser, SectionsEndAtUnexpectedTokens) {
  // The comment ends the section, yet the pair read before it is kept.
  auto m = parse_cmap(bfchar("<0001> <0041>\n% a comment\n<0002> <0042>"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->lookup(1).text, "A");
  EXPECT_EQ(m->lookup(2).kind, LookupKind::Unmapped);
  auto n = parse_cmap(bfchar("<0001> <0041>\n<0003> /space\n<0004> <0044>"));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->code_texts.size(), 1u);
  // Naming a base map is not enough: with no mapping of its own the stream gives no map.
  EXPECT_FALSE(parse_cmap("/Adobe-Japan1-UCS2 usecmap\n"));
  EXPECT_FALSE(parse_cmap("beginbfchar <0001> <0041>"));  // no endbfchar
}

TEST(ToUnicodeParser, BfrangeForms) {
  // The range has three codes and the array two texts, so the last code stays unmapped.
  auto a = parse_cmap(bfrange("<0000> <0002> [<0041> <0042>]"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->lookup(0).text, "A");
  EXPECT_EQ(a->lookup(1).text, "B");
  EXPECT_EQ(a->lookup(2).kind, LookupKind::Unmapped);
  // The opposite case: the fourth text has no code left and must not spill over to code 3.
  auto four = parse_cmap(bfrange("<0000> <0002> [<0041> <0042> <0043> <0044>] <0010> <0010> <0058>"));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->lookup(2).text, "C");
  EXPECT_EQ(four->lookup(3).kind, LookupKind::Unmapped);
  EXPECT_EQ(four->lookup(0x10).text, "X");  // the section goes on after the array
  // Even with its ends reversed, an array range sets its first code.
  auto rev = parse_cmap(bfrange("<0005> <0003> [<0041> <0042>]"));
  ASSERT_TRUE(rev);
  EXPECT_EQ(rev->code_texts.size(), 1u);
  EXPECT_EQ(rev->lookup(5).text, "A");
  // With a single destination the reversed range is stored but covers no code. The parse succeeds,
  // so a map that exists may still answer nothing.
  auto empty = parse_cmap(bfrange("<0010> <0005> <0041>"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->ranges.size(), 1u);
  EXPECT_EQ(empty->lookup(0x10).kind, LookupKind::Unmapped);
  auto multi = parse_cmap(bfrange("<0001> <0003> <00660069>"));
  EXPECT_FALSE(multi);  // a several-character single destination has no effect
}

TEST(ToUnicodeParser, BfcharAgainstBfrange) {
  // Array entries land among the explicit texts, beside those of bfchar, and so can replace them;
  // a single destination is kept in ranges instead.
  auto arr = parse_cmap(bfchar("<0001> <0058>") + bfrange("<0001> <0001> [<0041>]"));
  EXPECT_EQ(arr->lookup(1).text, "A");  // arrays are read later and win
  auto single = parse_cmap(bfchar("<0001> <0058>") + bfrange("<0001> <0001> <0041>"));
  EXPECT_EQ(single->lookup(1).text, "X");  // explicit texts win at lookup
}

TEST(ToUnicodeParser, UsecmapLayersOverPredefined) {
  auto m = parse_cmap("/Adobe-Japan1-UCS2 usecmap\n" + bfchar("<0001> <0058>"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->lookup(1).text, "X");
  // Code 0x0CD4 is not in the section, so its text comes from the predefined map beneath.
  EXPECT_EQ(m->lookup(0x0CD4).text, fonts::text::utf8_of(0x65E5));
  // UniJIS-UTF16-H leads from character codes to CIDs, not to Unicode, so it adds no layer and
  // only the stream's own entry counts.
  auto bad = parse_cmap("/UniJIS-UTF16-H usecmap\n" + bfchar("<0001> <0058>"));
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->size(), 1u);
}

TEST(ToUnicodeParser, InvalidUtf8InsideHexString) {
  // The literal is split after \xff because the escape would otherwise take in the digits 01 as
  // well. The bad byte costs only its own entry; the section goes on to <0002>.
  auto m = parse_cmap(bfchar("<00\xff" "01> <0041>\n<0002> <0042>"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->lookup(1).kind, LookupKind::Unmapped);
  EXPECT_EQ(m->lookup(2).text, "B");
}

TEST(ToUnicodeParser, HexU16) {
  // Outer spaces and one plus sign are allowed; a sign without digits, a minus, an inner space or
  // a value past FFFF is not.
  EXPECT_EQ(parse_hex_u16(U" +0041 "), 0x41);
  EXPECT_FALSE(parse_hex_u16(U"+"));
  EXPECT_FALSE(parse_hex_u16(U"-1"));
  EXPECT_FALSE(parse_hex_u16(U"00 41"));
  EXPECT_FALSE(parse_hex_u16(U"10000"));
}

}  // namespace
}  // namespace folioscan::fonts::tounicode
