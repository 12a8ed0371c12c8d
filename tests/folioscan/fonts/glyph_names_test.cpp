// Glyph-name conversions as a table: each name with its text and character.
#include "folioscan/fonts/glyph_names.h"

#include <gtest/gtest.h>

#include <optional>

#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::glyph_names {
namespace {

// Runs one table of glyph names through two conversions, one to text and one to a single
// character. Each row holds a name with both expected results, and an empty optional means that
// the conversion must give nothing. The two answers are kept apart because they can disagree: a
// name may have text but no single character, or a character but no text.
struct Case {
  const char* name;
  std::optional<std::u32string> text;
  std::optional<char32_t> unicode;
};

TEST(GlyphNames, Conversions) {
  const std::optional<std::u32string> none;
  // Some rows show the rules with numbers. f_f_i spells three letters as text but is the one
  // ligature U+FB03 as a character. uniF041 loses the 0xF000 offset and becomes 0x41, A, while
  // uniF100 stays as it is. uniD800 is a surrogate and u110000 lies past U+10FFFF, so both give
  // nothing.
  const Case cases[] = {
      {"", none, std::nullopt},
      {".notdef", none, std::nullopt},
      {"A", U"A", U'A'},
      {"a", U"a", U'a'},
      {"Aacute", U"\u00C1", 0xC1},
      {"A.sc", U"A", U'A'},
      {"A.sc.alt", U"A", U'A'},
      {"f_f_i", U"ffi", 0xFB03},
      {"ffi", U"\uFB03", 0xFB03},
      {"T_h", U"Th", std::nullopt},
      {"f_", none, std::nullopt},
      {"f__i", none, std::nullopt},
      {"uni0041_uni0042", U"AB", U'A'},
      {"uni00410042", U"AB", U'A'},
      {"uni004100", none, U'A'},
      {"uni004", none, std::nullopt},
      {"uni00e9", U"\u00E9", 0xE9},
      {"uniF041", U"A", U'A'},
      {"uniF100", U"\uF100", 0xF100},
      {"uniD800", none, std::nullopt},
      {"u1F600", U"\U0001F600", 0x1F600},
      {"u10FFFF", U"\U0010FFFF", 0x10FFFF},
      {"u110000", none, std::nullopt},
      {"u41", none, std::nullopt},
      {"u0000041", none, U'A'},
      {"u0041.sc", U"A", std::nullopt},
      {"ft", U"ft", std::nullopt},
      {"ff", U"\uFB00", 0xFB00},
      {"controlSOT", U"\u02DC", 0x2DC},
      {"controlSTX", U"\u0001", 0x1},
      {"C21", U"\u2265", 0x2265},
      {"C19", U"~", U'~'},
      {"Delta", U"\u2206", 0x2206},
      {"Omegagreek", U"\u03A9", 0x3A9},
      {"arrowhookleft", U"\u21AA", 0x21AA},
      {"a202", U"\u2703", 0x2703},
      {"parenleftBig", U"(", U'('},
      {"angbracketleft", U"\u3008", 0x3008},
      {"g123", none, std::nullopt},
      // Names of TeX's fonts that only texglyphlist.txt knows: text only.
      {"negationslash", U"\u0338", std::nullopt},
      {"lessornotequal", U"\u2268", std::nullopt},
      {"notlessdblequal", U"\u2266\u0338", std::nullopt},
      {"epsilon1", U"\u03F5", std::nullopt},
      {"epsilon1.alt", U"\u03F5", std::nullopt},
      {"lscript_lscript", U"\u2113\u2113", std::nullopt},
      {"FFsmall", U"ff", std::nullopt},
      {"uniondbl", U"\u22D3", std::nullopt},  // past the "uni" rule
      {"upslope", U"\u29F8", std::nullopt},   // past the "u" rule
      // The glyph list and the rules keep their answers.
      {"circlecopyrt", U"\u00A9", 0xA9},
      {"st", U"st", std::nullopt},
      {"uni0041", U"A", U'A'},
      // Format characters are left out (the compound-word mark).
      {"cwm", none, std::nullopt},
  };
  for (const auto& c : cases) {
    auto t = glyph_name_to_text(c.name);
    if (c.text) {
      // The assertion ends the test here because the next line dereferences the text.
      ASSERT_TRUE(t) << c.name;
      // Comparing code points and not UTF-8 bytes lets the table be written as UTF-32 literals.
      auto cps = fonts::text::decode_utf8(*t);
      EXPECT_EQ(std::u32string(cps.begin(), cps.end()), *c.text) << c.name;
    } else {
      EXPECT_FALSE(t) << c.name;
    }
    // This is checked for rows without text too, since uni004100 has no text but still gives the
    // character A.
    EXPECT_EQ(glyph_name_to_unicode(c.name), c.unicode) << c.name;
  }
  // The rows sample only some names; the size check also notices a change in the number of entries
  // that no row touches.
  EXPECT_EQ(glyph_name_map_size(), kGlyphNameMapSize);
}

}  // namespace
}  // namespace folioscan::fonts::glyph_names
