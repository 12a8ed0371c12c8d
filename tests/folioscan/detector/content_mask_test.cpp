// The masked copy of content bytes: strings, comments and hexadecimal strings
// blanked, dictionaries left alone, and inline images blanked from their "ID"
// to the "EI" that really ends their data.
#include "folioscan/detector/content_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscan::detector::content_mask {
namespace {

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// Knows one resource colour space, CS0, of three components.
std::optional<std::uint32_t> resolve_cs0(std::string_view name) {
  // Any other name is unknown, which leaves the data length of such an image open.
  if (name == "CS0") return 3;
  return std::nullopt;
}

// The delimiters themselves stay and only the bytes between them turn into spaces, one for one. In
// "(a\)b)" the four inner bytes, backslash included, become four spaces.
TEST(MaskContent, StringsCommentsAndDictionaries) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const std::vector<Case> cases{
      {"a percent sign inside a string starts no comment", "(a%b) Tj 1 0 0 RG", "(   ) Tj 1 0 0 RG"},
      {"an escaped parenthesis does not close the string", "(a\\)b) Tj", "(    ) Tj"},
      {"nested parentheses stay inside", "(a(b)c) Tj (d) Tj", "(     ) Tj ( ) Tj"},
      {"a backslash blanks the byte after it, even a backslash", "(\\\\) Tj", "(  ) Tj"},
      {"an unclosed string runs to the end", "(abc Tj", "(      "},
      {"a comment keeps its line end", "% q Q (x)\r\n1 w", spaces(9) + "\r\n1 w"},
      {"a comment at the end", "1 w %Tj", "1 w    "},
      {"dictionaries are not blanked", "/P << /MCID 0 >> BDC EMC", "/P << /MCID 0 >> BDC EMC"},
      {"an empty hexadecimal string", "<> Tj", "<> Tj"},
      {"a hexadecimal string body", "<48656C6C6F> Tj", "<          > Tj"},
      {"an unclosed hexadecimal string", "<4142 Tj", "<       "},
      {"a lone closing bracket stays", "> ) Tj", "> ) Tj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string masked = mask_content(c.in, nullptr);
    // Masking keeps the length, so an offset in the masked copy is the same offset in the content.
    EXPECT_EQ(masked.size(), c.in.size());
    EXPECT_EQ(masked, c.out);
  }
}

// The expected blanks are written as sums: 3 for "ID" and the byte after it, then the data, then 3
// for the white space and "EI". So 3 + 8 + 3 is an image whose eight data bytes were all skipped.
TEST(MaskContent, InlineImages) {
  // Four by two samples of eight bits in one component: eight data bytes, exactly the length of
  // data below.
  const std::string dict = "q BI /W 4 /H 2 /BPC 8 /CS /G ";
  // Eight data bytes that hold an "EI" after white space.
  const std::string data = "x EI yzw";
  struct Case {
    const char* name;
    std::string in, out;
    // Null unless a row gives one, so a resource colour space is unknown in most rows.
    ColorSpaceResolver resolve = nullptr;
  };
  // Where the length can be computed, the search for "EI" begins only after it. With CS0 of three
  // components 2 x 2 x 3 = 12 bytes are passed over, "EI" included; without the resolver the same
  // image ends at its first "EI", after 3 + 5 bytes. The mask 9 samples wide takes 2 bytes a row,
  // so 4 for two rows. A computed length that is too short, 2 for "abcd", only moves the start of
  // the search.
  const std::vector<Case> cases{
      {"the computed length skips an EI inside the data", dict + "ID " + data + " EI Q",
       dict + spaces(3 + 8 + 3) + " Q"},
      {"a filter leaves the length open: the first EI after white space ends the data",
       "q BI /W 4 /H 2 /BPC 8 /CS /G /F /AHx ID " + data + " EI Q",
       "q BI /W 4 /H 2 /BPC 8 /CS /G /F /AHx " + spaces(3 + 4) + " yzw EI Q"},
      {"a resource colour space gives the components", "BI /W 2 /H 2 /BPC 8 /CS /CS0 ID ab EI cdefgh EI Q",
       "BI /W 2 /H 2 /BPC 8 /CS /CS0 " + spaces(3 + 12 + 3) + " Q", resolve_cs0},
      {"without the resolver that image ends at the first EI", "BI /W 2 /H 2 /BPC 8 /CS /CS0 ID ab EI cdefgh EI Q",
       "BI /W 2 /H 2 /BPC 8 /CS /CS0 " + spaces(3 + 5) + " cdefgh EI Q"},
      {"an image mask is one bit deep", "BI /IM true /W 9 /H 2 ID EI x EI Q",
       "BI /IM true /W 9 /H 2 " + spaces(3 + 4 + 3) + " Q"},
      {"data bytes that look like a string do not open one", "BI /W 4 /H 1 /BPC 8 /CS /G ID (((( EI (x) Tj",
       "BI /W 4 /H 1 /BPC 8 /CS /G " + spaces(3 + 4 + 3) + " ( ) Tj"},
      {"no EI after the computed length: the next one found ends the data",
       "BI /W 2 /H 1 /BPC 8 /CS /G ID abcd EI Q", "BI /W 2 /H 1 /BPC 8 /CS /G " + spaces(3 + 4 + 3) + " Q"},
      {"an EI glued to a letter does not end the data", "BI /F /A ID xxEIx EI Q",
       "BI /F /A " + spaces(3 + 6 + 2) + " Q"},
      {"BI after a letter starts no image", "xBI /W 4 /H 1 /BPC 8 /CS /G ID abcd EI",
       "xBI /W 4 /H 1 /BPC 8 /CS /G ID abcd EI"},
      {"ID without BI is no image", "/W 4 ID abcd EI", "/W 4 ID abcd EI"},
      {"ID glued to data is no image", "BI /W 4 /H 1 /BPC 8 /CS /G IDabcd EI",
       "BI /W 4 /H 1 /BPC 8 /CS /G IDabcd EI"},
      {"the dictionary's own strings are blanked by the walk", "BI /W 1 /H 1 /BPC 8 /CS /G /X (a) ID z EI",
       "BI /W 1 /H 1 /BPC 8 /CS /G /X ( ) " + spaces(3 + 1 + 3)},
      {"a later BI moves the dictionary start", "BI /W 99 BI /W 1 /H 1 /BPC 8 /CS /G ID x EI Q",
       "BI /W 99 BI /W 1 /H 1 /BPC 8 /CS /G " + spaces(3 + 1 + 3) + " Q"},
      {"a second image after the first", "BI /W 1 /H 1 /BPC 8 /CS /G ID E EI BI /F /A ID ab EI",
       "BI /W 1 /H 1 /BPC 8 /CS /G " + spaces(3 + 1 + 3) + " BI /F /A " + spaces(3 + 2 + 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mask_content(c.in, c.resolve), c.out);
  }
}

// The filter leaves the length open and no "EI" ever comes, so blanking stops at a fixed limit
// instead of swallowing all the content that follows.
TEST(MaskContent, UnendedImageIsBlankedOnlySoFar) {
  const std::string head = "BI /F /A ID ";
  const std::string long_data(5000, 'x');
  const std::string masked = mask_content(head + long_data, nullptr);
  ASSERT_EQ(masked.size(), head.size() + long_data.size());
  // From "ID" through 4,096 data bytes.
  const std::size_t id = head.size() - 3;
  // The head ends in "ID" and one space, so id is where "ID" starts, and the dictionary before it
  // must be untouched.
  EXPECT_EQ(masked.substr(0, id), head.substr(0, id));
  EXPECT_EQ(masked.substr(id, 3 + kMaxBlindImageBytes), spaces(3 + kMaxBlindImageBytes));
  // Of the 5,000 data bytes the last 904 keep their values.
  EXPECT_EQ(masked.substr(head.size() + kMaxBlindImageBytes), long_data.substr(kMaxBlindImageBytes));

  // Less than that left: the rest of the content.
  EXPECT_EQ(mask_content("BI /F /A ID abc", nullptr), "BI /F /A " + spaces(6));
  // Content that ends right at "ID" has only those two bytes to blank.
  EXPECT_EQ(mask_content("BI /F /A ID", nullptr), "BI /F /A   ");
}

// The declared length is far beyond the content, so everything from "ID" on is blanked, the "EI"
// and the "Q" too: 11 bytes.
TEST(MaskContent, HugeDeclaredLengthStopsAtTheEnd) {
  EXPECT_EQ(mask_content("BI /L 1e30 ID abc EI Q", nullptr), "BI /L 1e30 " + spaces(11));
}

// Without a stated length the result is the bytes of one row, rounded up, times the height. For /W
// 3 /BPC 4 /CS /RGB a row is 3 x 4 x 3 = 36 bits, so 5 bytes, and two rows make 10.
TEST(InlineImageDataLength, FromTheDictionary) {
  struct Case {
    const char* dict;
    // Empty when the dictionary does not settle the length; the masking then has to look for "EI"
    // instead.
    std::optional<std::uint64_t> length;
  };
  // A stated length that is a whole number of zero or more wins, even over a filter; -3 and 2.5
  // are passed over and the dimensions decide. Without one, a named filter leaves the length open,
  // but an empty array or a number in its place does not. An image mask is one bit and one
  // component whatever /BPC and /CS say, so 16 by 3 gives 6. Sizes may be written 4.0 or +2, but
  // not 4.5 or -4. A product that does not fit gives no length rather than a wrapped one.
  const std::vector<Case> cases{
      {"/W 4 /H 2 /BPC 8 /CS /G", 8},
      {"/Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", 24},
      {"/Width 4 /H 2 /BPC 8 /CS /CMYK", 32},
      {"/W 3 /H 2 /BPC 1 /CS /G", 2},  // rows round up to whole bytes
      {"/W 3 /H 2 /BPC 4 /CS /RGB", 10},
      {"/W 0 /H 5 /BPC 8 /CS /G", 0},
      {"/W 4.0 /H +2 /BPC 8 /CS /G", 8},
      {"/L 17 /F /Fl", 17},
      {"/Length 5", 5},
      {"/L 1e30", UINT64_MAX},  // saturated; the caller stops at the content's end
      {"/L -3 /W 1 /H 1 /BPC 8 /CS /G", 1},
      {"/L 2.5 /W 1 /H 1 /BPC 8 /CS /G", 1},
      {"/F /Fl /W 4 /H 2 /BPC 8 /CS /G", std::nullopt},
      {"/Filter [/Fl] /W 4 /H 2 /BPC 8 /CS /G", std::nullopt},
      {"/F [] /W 4 /H 2 /BPC 8 /CS /G", 8},
      {"/F 1 /W 4 /H 2 /BPC 8 /CS /G", 8},
      {"/W 4 /H 2 /BPC 8 /CS /G /F [", std::nullopt},
      {"/W 4 /H 2 /BPC 8 /CS /G /F", 8},
      {"/W 4.5 /H 2 /BPC 8 /CS /G", std::nullopt},
      {"/W -4 /H 2 /BPC 8 /CS /G", std::nullopt},
      {"/W 4 /BPC 8 /CS /G", std::nullopt},
      {"/W 4 /H 2 /CS /G", std::nullopt},
      {"/W 4 /H 2 /BPC 8", std::nullopt},
      {"/W 4 /H 2 /BPC 8 /CS /Unknown", std::nullopt},
      {"/W 4 /H 2 /BPC 8 /CS (G)", std::nullopt},
      {"/IM true /W 9 /H 2", 4},
      {"/ImageMask true /W 16 /H 3 /BPC 8 /CS /RGB", 6},
      {"/IM false /W 9 /H 2", std::nullopt},
      {"/IM false /W 9 /H 2 /BPC 8 /CS /G", 18},
      {"/W 4 /H 2 /BPC 8 /CS [/Indexed /RGB 255 <00>]", 8},
      {"/W 4 /H 2 /BPC 8 /CS [/I /RGB 1 (ab)]", 8},
      {"/W 4 /H 2 /BPC 8 /CS [/ICCBased 5 0 R]", std::nullopt},
      {"/W 4 /W 8 /H 1 /BPC 8 /CS /G", 4},  // the first occurrence decides
      {"/DP << /W 100 /H 100 >> /W 4 /H 2 /BPC 8 /CS /G", 8},  // nested keys are not the image's
      {"/D [/W 100] /W 4 /H 2 /BPC 8 /CS /G", 8},
      {"/W 4 % /W 9\n/H 2 /BPC 8 /CS /G", 8},
      {"/C#53 /G /W 4 /H 2 /BPC 8", 8},  // "#53" is "S"
      {"/W 4294967296 /H 4294967296 /BPC 8 /CS /CMYK", std::nullopt},  // 2^66 bytes
      {"/W 1e30 /H 1 /BPC 8 /CS /G", std::nullopt},
      {"/W 18446744073709551615 /H 1 /BPC 8 /CS /G", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    EXPECT_EQ(inline_image_data_length(c.dict, nullptr), c.length);
  }
  // 2 x 2 samples of three components, one byte each.
  EXPECT_EQ(inline_image_data_length("/W 2 /H 2 /BPC 8 /CS /CS0", resolve_cs0), 12u);
  // A device name never asks the resolver.
  EXPECT_EQ(inline_image_data_length("/W 2 /H 2 /BPC 8 /CS /G",
                                     [](std::string_view) -> std::optional<std::uint32_t> { return 4; }),
            4u);
}

TEST(ColorSpaceNameComponents, Table) {
  // Names are case-sensitive. Indexed has one component because each sample is a single index into
  // its table, and Pattern has no count at all.
  const std::vector<std::pair<const char*, std::optional<std::uint32_t>>> cases{
      {"G", 1},      {"I", 1},         {"CalGray", 1},    {"DeviceGray", 1}, {"Indexed", 1},
      {"RGB", 3},    {"Lab", 3},       {"CalRGB", 3},     {"DeviceRGB", 3},  {"CMYK", 4},
      {"DeviceCMYK", 4}, {"Pattern", std::nullopt}, {"g", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [name, n] : cases) EXPECT_EQ(color_space_name_components(name), n) << name;
}

TEST(FindInlineImageEnd, Cases) {
  struct Case {
    std::string content;
    std::size_t start;
    bool found;
    // The offset just past the "I", so 4 for "xxEI Q"; it is 0 when nothing is found.
    std::size_t end;
  };
  // An "EI" after white space is preferred even if another stands earlier; only when there is none
  // does the first acceptable one count. A start inside the only "EI", or past the content, finds
  // nothing.
  const std::vector<Case> cases{
      {"xxEI Q", 0, true, 4},            // no EI after white space: the first one
      {"xxEI Q EI ", 0, true, 9},         // one after white space wins over an earlier one
      {"EIx EI", 0, true, 6},             // followed by a letter: not an end
      {" EI/", 0, true, 3},               // a name may follow
      {" EI)", 0, false, 0},              // a closing parenthesis may not
      {std::string("\0EI", 3), 0, true, 3},  // NUL is white space in content
      {"EI", 0, true, 2},
      {"abc", 0, false, 0},
      {" EI", 2, false, 0},
      {" EI", 9, false, 0},
      {" EI x EI", 2, true, 8},           // the start is past the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content + " @" + std::to_string(c.start));
    EXPECT_EQ(find_inline_image_end(c.content, c.start), std::make_pair(c.found, c.end));
  }
}

// The index built once per content answers as the search from each start
// would, over every start of many small contents.
TEST(FindInlineImageEnd, IndexAnswersAsTheSearch) {
  // The length is given because the string holds a NUL, at which a plain literal would end. The
  // characters are those the rules turn on: the two letters, white space, and delimiters that may
  // or may not follow.
  const std::string alphabet = std::string("EI x/)(\0\n", 9);
  std::uint32_t seed = 12345;
  // A small generator with a fixed seed, so every run tries the same contents. The unsigned
  // product wraps by definition, and the result is taken from the higher bits.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string content;
    // From 0 to 23 bytes, so empty content is tried as well.
    const std::size_t n = next() % 24;
    for (std::size_t k = 0; k < n; ++k) content.push_back(alphabet[next() % alphabet.size()]);
    // Ascending starts, as the masking asks them, then descending ones.
    const InlineImageEnds ends(content);
    // Runs to one past the end, where both must report nothing found.
    for (std::size_t start = 0; start <= n + 1; ++start) {
      ASSERT_EQ(ends.find(start), find_inline_image_end(content, start))
          << ::testing::PrintToString(content) << " @" << start;
    }
    // Visits n + 1 down to 0: the test reads the value before the decrement, so the body never
    // sees an unsigned start below zero. The same index is asked again, so answers must not depend
    // on the order of the questions.
    for (std::size_t start = n + 2; start-- > 0;) {
      ASSERT_EQ(ends.find(start), find_inline_image_end(content, start))
          << ::testing::PrintToString(content) << " @" << start << " descending";
    }
  }
}

}  // namespace
}  // namespace folioscan::detector::content_mask
