// Stripped TrueType programs whose glyphs follow the standard Macintosh glyph
// order, and programs that break one of its tests.
#include "folioscan/fonts/mac_glyph_order.h"

#include <gtest/gtest.h>

#include <functional>

#include "folioscan/fonts/font_fixtures.h"

namespace folioscan::fonts::mac_glyph_order {
namespace {

using testing::test_program;

// mac_order.ttf with its tables edited in place: advances in hmtx, outlines
// dropped through loca, a table renamed. FreeType checks no checksums.
class EditedProgram {
 public:
  EditedProgram() : bytes_(test_program("mac_order.ttf")) {}

  void set_advance(std::uint32_t glyph, std::uint16_t advance) {
    const std::uint32_t metrics = u16(table("hhea") + 34);
    ASSERT_LT(glyph, metrics);
    put16(table("hmtx") + 4 * glyph, advance);
  }
  void set_advances(std::uint32_t first, std::uint32_t last, std::uint16_t advance) {
    for (std::uint32_t g = first; g <= last; ++g) set_advance(g, advance);
  }
  // Each glyph's data becomes empty: it starts where the next glyph does
  // (last glyph first, so that all of them start where `last + 1` does).
  void drop_outlines(std::uint32_t first, std::uint32_t last) {
    const bool long_offsets = u16(table("head") + 50) != 0;
    const std::size_t loca = table("loca");
    for (std::uint32_t g = last + 1; g-- > first;) {
      if (long_offsets) {
        for (std::size_t i = 0; i < 4; ++i) bytes_[loca + 4 * g + i] = bytes_[loca + 4 * (g + 1) + i];
      } else {
        put16(loca + 2 * g, static_cast<std::uint16_t>(u16(loca + 2 * (g + 1))));
      }
    }
  }
  void rename_table(const char* tag, const char* to) { bytes_.replace(record(tag), 4, to); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::uint32_t u16(std::size_t at) const {
    return (std::uint32_t(std::uint8_t(bytes_[at])) << 8) | std::uint8_t(bytes_[at + 1]);
  }
  void put16(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<char>(v >> 8);
    bytes_[at + 1] = static_cast<char>(v & 0xFF);
  }
  std::size_t record(const char* tag) const {
    const std::uint32_t tables = u16(4);
    for (std::size_t i = 0; i < tables; ++i) {
      if (bytes_.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
  }
  std::size_t table(const char* tag) const {
    const std::size_t r = record(tag) + 8;
    return (std::size_t(u16(r)) << 16) | u16(r + 2);
  }
  std::string bytes_;
};

// mac_order.ttf: digits 500, space 250, capitals 650, small letters 500 with
// i and l 278, m 833 and w 722; glyphs 1 to 3 blank.
TEST(MacGlyphOrder, EachTestOfTheAdvances) {
  const struct {
    const char* what;
    std::function<void(EditedProgram&)> edit;
    bool follows;
  } cases[] = {
      {"unedited", [](EditedProgram&) {}, true},
      {"no hmtx", [](EditedProgram& p) { p.rename_table("hmtx", "hmtX"); }, false},
      {"digits 500 to 510", [](EditedProgram& p) { p.set_advance(28, 510); }, true},
      {"digits 500 to 511", [](EditedProgram& p) { p.set_advance(28, 511); }, false},
      {"two inked digits", [](EditedProgram& p) { p.drop_outlines(19, 26); }, false},
      {"three inked digits", [](EditedProgram& p) { p.drop_outlines(19, 25); }, true},
      {"a digit of advance 0", [](EditedProgram& p) { p.set_advance(19, 0); }, false},
      {"blank space of advance 0", [](EditedProgram& p) { p.set_advance(3, 0); }, false},
      {"wide letters 778 and 722", [](EditedProgram& p) { p.set_advance(80, 778); }, true},
      {"narrow 500 against wide 500",
       [](EditedProgram& p) {
         p.set_advance(76, 500);
         p.set_advance(90, 500);
       },
       false},
      // The small letters' mean is 13111 / 26, 504 truncated.
      {"capitals' mean equal", [](EditedProgram& p) { p.set_advances(36, 61, 504); }, false},
      {"capitals' mean one above", [](EditedProgram& p) { p.set_advances(36, 61, 505); }, true},
      {"two inked capitals, letters passed", [](EditedProgram& p) { p.drop_outlines(36, 59); }, true},
      {"two inked capitals, no narrow letters",
       [](EditedProgram& p) {
         p.drop_outlines(36, 59);
         p.drop_outlines(76, 76);
         p.drop_outlines(79, 79);
       },
       false},
      {"no narrow letters, capitals wider",
       [](EditedProgram& p) {
         p.drop_outlines(76, 76);
         p.drop_outlines(79, 79);
       },
       true},
  };
  for (const auto& c : cases) {
    EditedProgram p;
    c.edit(p);
    EXPECT_EQ(font_follows_mac_glyph_order(p.bytes()), c.follows) << c.what;
  }
}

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
      {0, nullptr},  // inked, but .notdef names no character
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
