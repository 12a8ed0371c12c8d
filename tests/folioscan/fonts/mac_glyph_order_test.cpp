// Stripped TrueType programs whose glyphs follow the standard Macintosh glyph
// order, and programs that break one of its tests.
#include "folioscan/fonts/mac_glyph_order.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/font_fixtures.h"

namespace folioscan::fonts::mac_glyph_order {
namespace {

using testing::test_program;

TEST(MacGlyphOrder, WhichProgramsFollowTheOrder) {
  const struct {
    const char* program;
    bool follows;
  } cases[] = {
      {"mac_order.ttf", true},
      {"mac_cmap.ttf", false},    // a cmap table decodes the program itself
      {"mac_named.ttf", false},   // so do glyph names
      {"mac_digits.ttf", false},  // digits 500 to 511: more than 2 percent apart
      {"mac_space.ttf", false},   // glyph 3 is inked, no space
      {"mac_caps.ttf", false},    // capitals no wider than the small letters
      {"greek.cff", false},       // no TrueType program
  };
  for (const auto& c : cases) {
    const std::string bytes = test_program(c.program);
    EXPECT_EQ(font_follows_mac_glyph_order(bytes), c.follows) << c.program;
    EXPECT_EQ(char_map_from_mac_glyph_order(bytes).has_value(), c.follows) << c.program;
  }
  EXPECT_FALSE(font_follows_mac_glyph_order("not a font"));
}

TEST(MacGlyphOrder, MapNamesTheGlyphsByTheirPlace) {
  auto map = char_map_from_mac_glyph_order(test_program("mac_order.ttf"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->code_length, 2);
  const struct {
    std::uint16_t glyph;
    const char* text;  // nullptr: not mapped
  } glyphs[] = {
      {3, " "}, {19, "0"}, {28, "9"}, {36, "A"}, {61, "Z"}, {68, "a"}, {93, "z"},
      {1, nullptr},  // no outline and no advance
      {2, nullptr},
  };
  for (const auto& g : glyphs) {
    auto l = map->lookup(g.glyph);
    if (g.text) {
      EXPECT_EQ(l.text, g.text) << g.glyph;
    } else {
      EXPECT_FALSE(l.mapped()) << g.glyph;
    }
  }
}

}  // namespace
}  // namespace folioscan::fonts::mac_glyph_order
