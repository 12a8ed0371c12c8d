// The paragraph conversion of visual-order text to logical order and the
// reading order of one line's items, as tables of cases.
#include "folioscan/extractor/bidi_paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/test_items.h"

namespace folioscan::extractor::bidi {
namespace {

using folioscan::testing::test_item;

std::vector<TaggedChar> tagged(const std::u32string& s) {
  std::vector<TaggedChar> out;
  for (std::size_t i = 0; i < s.size(); ++i) out.push_back({i, s[i]});
  return out;
}

std::u32string chars_of(const std::vector<TaggedChar>& v) {
  std::u32string s;
  for (const auto& e : v) s += e.ch;
  return s;
}

// Hebrew letters alef, bet, gimel, dalet, he; a Hebrew point.
constexpr char32_t A = 0x05D0, B = 0x05D1, G = 0x05D2, D = 0x05D3, H = 0x05D4, kPoint = 0x05B8;

struct Case {
  const char* name;
  std::u32string visual;
  bool rtl;
  std::u32string logical;
};

TEST(VisualToLogical, Cases) {
  const std::vector<Case> cases = {
      {"empty", U"", true, U""},
      {"left-to-right text unchanged", U"plain text, 1 word", false, U"plain text, 1 word"},
      {"Hebrew reversed", {A, B, G}, true, {G, B, A}},
      {"a point stays after its letter", {A, kPoint, B}, true, {B, A, kPoint}},
      {"digits keep their order", {A, U' ', U'1', U'2', U'3', U' ', B}, true, {B, U' ', U'1', U'2', U'3', U' ', A}},
      {"a currency sign stays with its number", {A, U' ', U'$', U'4', U'5', U' ', B}, true,
       {B, U' ', U'$', U'4', U'5', U' ', A}},
      {"a percent sign stays with its number", {A, U' ', U'4', U'5', U'%', U' ', B}, true,
       {B, U' ', U'4', U'5', U'%', U' ', A}},
      // Painted "(" to the left of a word is a closing bracket after it.
      {"brackets around a Hebrew word", {U'(', A, B, U')'}, true, {U'(', B, A, U')'}},
      {"Latin in brackets inside Hebrew", {A, U' ', U'(', U'x', U'y', U')', U' ', B}, true,
       {B, U' ', U'(', U'x', U'y', U')', U' ', A}},
      {"number in brackets inside Hebrew", {A, U' ', U'(', U'1', U'2', U')', U' ', B}, true,
       {B, U' ', U'(', U'1', U'2', U')', U' ', A}},
      {"an unpaired bracket is kept", {A, U')', B}, true, {B, U'(', A}},
      {"glyph join keeps its order", {A, 0xFFFE, B, U' ', G}, true, {G, U' ', A, 0xFFFE, B}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = visual_to_logical(tagged(c.visual), c.rtl);
    EXPECT_EQ(chars_of(out), c.logical);
  }
}

TEST(VisualToLogical, TagsFollowTheirCharacters) {
  const std::u32string visual = {A, U' ', B};
  const auto out = visual_to_logical(tagged(visual), true);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].item, std::optional<std::size_t>(2));
  EXPECT_EQ(out[2].item, std::optional<std::size_t>(0));
}

TEST(VisualToLogical, FiveAmbiguousPairsMakeOneTrial) {
  EXPECT_EQ(sort_masks_by_bit_count(5), std::vector<std::uint32_t>{0});
  EXPECT_EQ(sort_masks_by_bit_count(2), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(sort_masks_by_bit_count(3), (std::vector<std::uint32_t>{0, 1, 2, 4, 3, 5, 6, 7}));
  // Five bracketed Latin words in a Hebrew line still give every character.
  std::u32string visual = {A};
  for (int i = 0; i < 5; ++i) visual += U" (ab)";
  visual += U' ';
  visual += B;
  EXPECT_EQ(visual_to_logical(tagged(visual), true).size(), visual.size());
}

TEST(StrongDirections, LastAndFirst) {
  const std::vector<char32_t> mixed = {U'a', A, U'1', 0xFFFE};
  EXPECT_EQ(last_strong_direction(mixed, 0, mixed.size()), 1);
  EXPECT_EQ(last_strong_direction(mixed, 0, 1), 0);
  EXPECT_EQ(last_strong_direction(mixed, 2, 4), 2);
  EXPECT_EQ(first_rtl_strong_class(mixed, 0, 4), std::optional<UCharDirection>(U_RIGHT_TO_LEFT));
  const std::vector<char32_t> arabic = {U'x', 0x0628};
  EXPECT_EQ(first_rtl_strong_class(arabic, 0, 2), std::optional<UCharDirection>(U_RIGHT_TO_LEFT_ARABIC));
  EXPECT_FALSE(first_rtl_strong_class(mixed, 2, 4));
  EXPECT_EQ(mirror_char(U'('), std::optional<char32_t>(U')'));
  EXPECT_FALSE(mirror_char(U'a'));
}

struct LineCase {
  const char* name;
  std::vector<std::pair<std::string, float>> items;  // text, x (width 5 per character, size 10)
  bool rtl;
  std::vector<std::pair<std::size_t, std::string>> want;
};

TEST(ReorderLineItems, Cases) {
  const std::string a = chars::to_utf8(std::u32string{A}), b = chars::to_utf8(std::u32string{B}),
                    g = chars::to_utf8(std::u32string{G}), d = chars::to_utf8(std::u32string{D}),
                    h = chars::to_utf8(std::u32string{H}), point = chars::to_utf8(std::u32string{kPoint});
  const std::vector<LineCase> cases = {
      {"one item", {{"word", 0}}, false, {{0, "word"}}},
      {"Latin words keep x order", {{"one", 0}, {"two", 20}, {"six", 40}}, false, {{0, "one"}, {1, "two"}, {2, "six"}}},
      {"Hebrew words reverse", {{b + a, 0}, {d + g, 20}}, true, {{1, g + d}, {0, a + b}}},
      {"an empty item comes last", {{"", 0}, {"word", 10}}, false, {{1, "word"}, {0, ""}}},
      {"punctuation between Hebrew words", {{b + a, 0}, {",", 12}, {d + g, 20}}, true, {{2, g + d}, {1, ","}, {0, a + b}}},
      // The point joins the letter it is painted over; the item slices of
      // the logical stream keep their sizes.
      {"a mark over the previous item follows it", {{b + a, 0}, {point, 3}, {d + g, 20}}, true,
       {{2, g + d}, {0, a + point}, {1, b}}},
      {"an unanchored item alone", {{"-", 0}}, true, {{0, "-"}}},
      {"number items 2 apart join", {{"12", 0}, {"34", 12}}, false, {{0, "12"}, {1, "34"}}},
      {"number inside Hebrew", {{b + a, 0}, {"2026", 20}, {d + g, 50}}, true, {{2, g + d}, {1, "2026"}, {0, a + b}}},
      // One glyph an item: the colon painted between a word and a number is
      // read after the whole number, not inside it.
      {"a colon between a word and a number of glyphs", {{b, 0}, {":", 5}, {"1", 15}, {"2", 20}, {a, 30}}, true,
       {{4, a}, {2, "1"}, {3, "2"}, {1, ":"}, {0, b}}},
      {"a colon between Latin and a Hebrew word", {{"a", 0}, {"b", 5}, {":", 15}, {g, 25}}, true,
       {{3, g}, {2, ":"}, {0, "a"}, {1, "b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> items;
    for (const auto& [t, x] : c.items)
      items.push_back(test_item(t, x, 100, 5.0f * static_cast<float>(chars::to_u32(t).size()), 10));
    std::vector<LineElement> el;
    for (const auto& it : items) el.push_back({&it, it.text});
    EXPECT_EQ(reorder_line_items(el, c.rtl), c.want);
  }
}

TEST(ReorderLineItems, ElementTextsInDisplayOrderUnlessKept) {
  const std::string word = chars::to_utf8(std::u32string{A, B, G});
  const common::TextItem it = test_item(word, 0, 100, 15, 10);
  EXPECT_EQ(line_elements({&it}, true, true).at(0).text, word);
  EXPECT_EQ(line_elements({&it}, false, true).at(0).text, chars::to_utf8(std::u32string{G, B, A}));
  // A logical text fed in display order comes back as it was.
  EXPECT_EQ(reorder_line_items(line_elements({&it}, false, true), true),
            (std::vector<std::pair<std::size_t, std::string>>{{0, word}}));
}

TEST(ReorderLineItems, OverlongLineKeepsItsOrder) {
  // Longer than any line of text: x order and the texts as given.
  const std::string hebrew = chars::to_utf8(std::u32string(5000, A));
  const std::vector<common::TextItem> items = {test_item(hebrew, 0, 100, 10, 10), test_item("x", 20, 100, 5, 10)};
  const std::vector<LineElement> el = {{&items[0], items[0].text}, {&items[1], items[1].text}};
  EXPECT_EQ(reorder_line_items(el, true), (std::vector<std::pair<std::size_t, std::string>>{{0, hebrew}, {1, "x"}}));
}

TEST(ReorderLineItems, InterleavedItemsGetContiguousSlices) {
  // Two items whose characters interleave in logical order still receive
  // slices of their own sizes, in reading order.
  const std::string ab = chars::to_utf8(std::u32string{A, B}), gd = chars::to_utf8(std::u32string{G, D});
  std::vector<common::TextItem> items = {test_item(ab, 0, 100, 10, 10), test_item(gd, 10.5f, 100, 10, 10)};
  std::vector<LineElement> el;
  for (const auto& it : items) el.push_back({&it, it.text});
  const auto out = reorder_line_items(el, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(chars::to_u32(out[0].second).size(), 2u);
  EXPECT_EQ(chars::to_u32(out[1].second).size(), 2u);
  EXPECT_EQ(out[0].second + out[1].second, chars::to_utf8(std::u32string{D, G, B, A}));
}

}  // namespace
}  // namespace folioscan::extractor::bidi
