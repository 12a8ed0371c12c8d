// CMap lookup, runs, gap fill, merge, renumbering and shown-string decoding.
#include "folioscan/fonts/cmap.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {
namespace {

// Builds small CMaps by hand and checks how codes become text, how neighbouring codes are grouped
// and how whole strings decode. Exact entries in code_texts are set beside ranges, which map
// consecutive codes to consecutive characters. Several tests call fill_sequential_code_gaps after
// changing the entries and before querying. Guessed gap characters are kept apart from real
// mappings, so lookup does not return them.
std::string u8(char32_t c) { return fonts::text::utf8_of(c); }

CMap two_byte() {
  CMap m;
  m.code_length = 2;
  return m;
}

TEST(CMapLookup, TextsWinOverRangesAndOnlyTwoRangesAreTried) {
  CMap m = two_byte();
  m.code_texts[5] = "fi";
  // Code 0x18 lies in both ranges and takes the one with the later start: 0x41 + 8 is 0x49, 'I'.
  // Code 6 falls only in the wide one and gives 0x100 + 6.
  m.ranges = {{0x0000, 0x00FF, 0x100}, {0x0010, 0x0020, 0x41}};
  fill_sequential_code_gaps(m);
  EXPECT_EQ(m.lookup(5).text, "fi");
  EXPECT_EQ(m.lookup(0x0018).text, "I");
  EXPECT_EQ(m.lookup(0x0030).kind, LookupKind::Unmapped);  // the wide range is not consulted
  EXPECT_EQ(m.lookup(0x0006).text, u8(0x106));
}

TEST(CMapLookup, SurrogatesAndControls) {
  CMap m = two_byte();
  // The first range runs into the surrogates at its second code, 0xD7FF + 1 = 0xD800, so only code
  // 1 has text.
  m.ranges = {{1, 3, 0xD7FF}, {0x10, 0x05, 0x41}};
  m.code_texts[7] = u8(1);
  m.code_texts[8] = u8(9);
  m.code_texts[9] = u8(1) + "A";
  m.code_texts[10] = "";
  fill_sequential_code_gaps(m);
  EXPECT_EQ(m.lookup(1).text, u8(0xD7FF));
  EXPECT_EQ(m.lookup(2).kind, LookupKind::Unmapped);
  EXPECT_EQ(m.lookup(0x10).kind, LookupKind::Unmapped);  // end below start
  EXPECT_EQ(m.lookup(7).kind, LookupKind::ControlOnly);
  // A tab counts as ordinary text, and so does a control character followed by a letter. An empty
  // text is mapped but not usable.
  EXPECT_EQ(m.lookup(8).kind, LookupKind::Mapped);
  EXPECT_EQ(m.lookup(9).kind, LookupKind::Mapped);
  EXPECT_TRUE(m.lookup(10).mapped());
  EXPECT_FALSE(m.lookup(10).usable());
  EXPECT_EQ(m.control_only_codes(), (std::vector<std::uint16_t>{7}));
}

TEST(CMapRuns, MergeAdjacentRanges) {
  CMap m = two_byte();
  // The ranges are out of order and touch at 0x12 and 0x13, so they join into one run even though
  // both start at 'A'. The unmapped 0x16 keeps 0x17 apart.
  m.ranges = {{0x13, 0x15, 0x41}, {0x10, 0x12, 0x41}};
  m.code_texts[0x17] = "x";
  fill_sequential_code_gaps(m);
  auto runs = m.mapped_runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::pair<std::uint16_t, std::uint16_t>{0x10, 0x15}));
  EXPECT_EQ(runs[1], (std::pair<std::uint16_t, std::uint16_t>{0x17, 0x17}));
}

TEST(CMapGapFill, FillsOnlyConsistentGaps) {
  // The gap lies between code f, which reads h, and code e, which reads g. In each row e - f
  // equals g - h, so a refusal comes from the kinds of the two characters and not from the
  // distance.
  struct Case {
    std::uint16_t f;
    char32_t h;
    std::uint16_t e;
    char32_t g;
    bool filled;
  };
  const Case cases[] = {
      {3, 'B', 7, 'F', true},           // the documented example shape
      {0x10, 'a', 0x10 + 33, 'a' + 33, false},  // 'a'+33 leaves ASCII letters
      {0x10, '9', 0x18, 'A', false},    // digit and upper
      {0x10, 0xE0, 0x31, 0x101, false},  // blocks 1 and 2
  };
  for (const auto& c : cases) {
    CMap m = two_byte();
    m.code_texts[static_cast<std::uint16_t>(c.f - 1)] = u8(c.h - 1);
    m.code_texts[c.f] = u8(c.h);
    m.code_texts[c.e] = u8(c.g);
    fill_sequential_code_gaps(m);
    EXPECT_EQ(m.gap_fill_char(static_cast<std::uint16_t>(c.f + 1)).has_value(), c.filled) << c.f;
    // Even a filled gap stays unmapped for lookup; only gap_fill_char reports the guess.
    EXPECT_EQ(m.lookup(static_cast<std::uint16_t>(c.f + 1)).kind, LookupKind::Unmapped);
  }
  CMap m = two_byte();
  m.code_texts = {{3, "A"}, {4, "B"}, {7, "E"}};
  fill_sequential_code_gaps(m);
  EXPECT_EQ(m.gap_fill_char(5), U'C');
  EXPECT_EQ(m.gap_fill_char(6), U'D');
  m.code_length = 1;
  // A second call rebuilds the fills, so the ones for codes 5 and 6 disappear once the codes are
  // one byte long.
  fill_sequential_code_gaps(m);
  EXPECT_TRUE(m.gap_fill.empty());
}

TEST(CMapGapFill, ThirtyTwoCodesButNotThirtyThree) {
  for (int gap : {33, 34}) {
    CMap m = two_byte();
    // Codes 33 apart have 32 between them, and all are filled. One more and nothing is filled, not
    // even the first 32.
    m.code_texts[0x100] = u8(0x400);
    m.code_texts[static_cast<std::uint16_t>(0x100 + gap)] = u8(0x400 + static_cast<char32_t>(gap));
    fill_sequential_code_gaps(m);
    EXPECT_EQ(m.gap_fill.size(), gap == 33 ? 32u : 0u) << gap;
  }
}

TEST(CMapMerge, LayerWinsAndLengthGrows) {
  CMap base;
  base.code_length = 1;
  base.code_texts[1] = "A";
  CMap layer = two_byte();
  layer.code_texts[1] = "B";
  layer.code_texts[2] = "C";
  CMap r = merge_cmap_layer(base, layer);
  EXPECT_EQ(r.lookup(1).text, "B");
  EXPECT_EQ(r.lookup(2).text, "C");
  EXPECT_EQ(r.code_length, 2);
}

TEST(CMapRenumber, ByRankAndBounded) {
  CMap m = two_byte();
  m.ranges = {{0x10, 0x11, 0x41}};
  m.code_texts[5] = "Z";
  // Codes 5, 0x10 and 0x11 are renumbered 1, 2 and 3 in ascending order.
  CMap r = m.renumbered_by_rank();
  EXPECT_EQ(r.lookup(1).text, "Z");
  EXPECT_EQ(r.lookup(2).text, "A");
  EXPECT_EQ(r.lookup(3).text, "B");
  CMap big = two_byte();
  // Two full ranges list 131072 codes, twice what 16-bit codes can number.
  big.ranges = {{0, 0xFFFF, 0x4E00}, {0, 0xFFFF, 0x4E00}};
  EXPECT_LE(big.renumbered_by_rank().code_texts.size(), 65536u);
}

TEST(CMapDecode, HalfRuleOddBytesAndControls) {
  CMap m = two_byte();
  m.code_texts = {{1, "A"}, {2, "B"}, {3, u8(1)}};
  // The fifth byte is half a code and is dropped.
  EXPECT_EQ(decode_with_cmap(m, std::string("\0\1\0\2\0", 5)), "AB");
  EXPECT_EQ(decode_with_cmap(m, std::string("\0\1\0\x09\0\x0a\0\x0b", 8)), "");  // 3 of 4 failed
  // Two failures in four are still accepted, each shown as U+FFFD; three in four gave an empty
  // string.
  std::string two = decode_with_cmap(m, std::string("\0\1\0\2\0\x09\0\x0a", 8));
  EXPECT_EQ(two, "AB" + u8(0xFFFD) + u8(0xFFFD));
  // Control-only codes also print as U+FFFD but do not count as failures, or four in four would
  // give nothing.
  std::string ctl = decode_with_cmap(m, std::string("\0\3\0\3\0\3\0\3", 8));
  EXPECT_EQ(ctl, u8(0xFFFD) + u8(0xFFFD) + u8(0xFFFD) + u8(0xFFFD));
  CMap pass = two_byte();
  pass.passthrough = true;
  EXPECT_EQ(decode_with_cmap(pass, std::string("\x4e\x2d\0\x41", 4)), u8(0x4E2D) + "A");
}

}  // namespace
}  // namespace folioscan::fonts::tounicode
