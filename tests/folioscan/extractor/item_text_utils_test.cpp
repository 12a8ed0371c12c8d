// Join decisions between neighbouring items, word-gap factors, line keys and
// line order, and the position filter.
#include "folioscan/extractor/item_text_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace folioscan::extractor {
namespace {

using common::TextItem;

TextItem measured_item(std::string text, float x, float width, float size = 10, bool measured = true) {
  TextItem it;
  it.text = std::move(text);
  it.x = x, it.width = width, it.font_size = size, it.height = size;
  it.measured_width = measured;
  return it;
}

TEST(ItemTextUtils, EffectiveWidth) {
  EXPECT_EQ(effective_item_width(measured_item("abcd", 0, 0)), 20.0f);
  EXPECT_EQ(effective_item_width(measured_item("abcd", 0, 7)), 7.0f);
}

TEST(ItemTextUtils, JoinsWithoutSpace) {
  struct Case {
    TextItem a, b;
    bool want;
  };
  const Case cases[] = {
      {measured_item("word", 0, 40), measured_item(")", 500, 5), true},  // closing punctuation, whatever the gap
      {measured_item("word", 0, 40), measured_item(",x", 500, 5), true},
      {measured_item("note:", 0, 40), measured_item("Next", 40, 30), false},
      {measured_item("word ", 0, 40), measured_item("b", 40, 5), false},
      // Geometric test, factor 0.1: two lowercase words join below 1.8.
      {measured_item("abc", 0, 30), measured_item("def", 31.4f, 30), true},
      {measured_item("abc", 0, 30), measured_item("def", 31.6f, 30), true},
      {measured_item("abc", 0, 30), measured_item("def", 31.9f, 30), false},
      {measured_item("ABC", 0, 30), measured_item("Def", 31.6f, 30), false},
      {measured_item("1,", 0, 30), measured_item("5", 32.9f, 30), true},
      {measured_item("1,", 0, 30), measured_item("5", 33.1f, 30), false},
      {measured_item("abc", 0, 30), measured_item("def", 61, 30), false},
      // Estimated test: 'abc' ends at 13.5.
      {measured_item("abc", 0, 0, 10, false), measured_item("def", 16, 0, 10, false), true},
      {measured_item("abc", 0, 0, 10, false), measured_item("Def", 14, 0, 10, false), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joins_without_space(c.a, c.b, kDefaultWordGapFactor), c.want) << c.a.text << "|" << c.b.text << " " << c.b.x;
  }
  // Composite fonts: items nearly touching join only within running text.
  TextItem two = measured_item("ab cd", 0, 30), three = measured_item("ab cd ef", 0, 30), next = measured_item("gh", 30.05f, 20);
  two.font = three.font = "C2_0";
  EXPECT_FALSE(joins_without_space(two, next, 0.1f));
  EXPECT_TRUE(joins_without_space(three, next, 0.1f));
}

std::vector<TextItem> gapped(const std::vector<float>& ratios) {
  std::vector<TextItem> items;
  float x = 0;
  items.push_back(measured_item("ab", x, 10));
  for (float r : ratios) {
    x += 10 + r * 10;
    items.push_back(measured_item("ab", x, 10));
  }
  return items;
}

TEST(ItemTextUtils, GapRatioFactor) {
  EXPECT_EQ(gap_ratio_factor(gapped({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f})), 0.1f);
  EXPECT_EQ(gap_ratio_factor(gapped({0.3f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f})), 0.1f);
  EXPECT_NEAR(gap_ratio_factor(gapped({0.45f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.7f, 0.8f})), 0.93f, 1e-4);
  EXPECT_EQ(gap_ratio_factor(gapped({1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f})), 2.0f);
}

TEST(ItemTextUtils, LetterSpacedPages) {
  std::vector<TextItem> items{measured_item("H e l l o", 0, 50), measured_item("W o r l d", 60, 50), measured_item("a b c", 120, 30),
                              measured_item("x y z", 160, 30), measured_item("Title", 200, 40)};
  page_word_gap_factor(items);
  EXPECT_EQ(items[0].text, "Hello");
  EXPECT_EQ(items[1].text, "World");
  EXPECT_EQ(items[2].text, "abc");
  EXPECT_EQ(items[3].text, "xyz");
  EXPECT_EQ(items[4].text, "Title");
  std::vector<TextItem> plain{measured_item("one", 0, 30), measured_item("two", 40, 30)};
  EXPECT_EQ(page_word_gap_factor(plain), kDefaultWordGapFactor);
  EXPECT_TRUE(extractor::is_letter_spaced("  a b c "));
  EXPECT_TRUE(extractor::is_letter_spaced("a b"));
  EXPECT_FALSE(extractor::is_letter_spaced("ab"));
  EXPECT_FALSE(extractor::is_letter_spaced("ab c"));
}

// Items left to right, each `width` wide with `gap` before the next (font
// size 10, so the gap ratio is gap / 10).
std::vector<TextItem> row(const std::vector<std::string>& texts, float width, float gap) {
  std::vector<TextItem> items;
  float x = 0;
  for (const auto& t : texts) {
    items.push_back(measured_item(t, x, width));
    x += width + gap;
  }
  return items;
}

TEST(ItemTextUtils, PageWordGapFactor) {
  const std::vector<std::string> spaced(9, "H e l l o"), letters{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  std::vector<std::string> half_letters{"ab", "cd", "ef", "gh", "ij"};
  half_letters.insert(half_letters.end(), letters.begin(), letters.begin() + 5);
  struct Case {
    const char* name;
    std::vector<TextItem> items;
    float want;
  };
  std::vector<Case> cases{
      // Letter-spaced words: the statistic of their gaps (1.55 x 0.6).
      {"letter-spaced", row(spaced, 50, 6), 0.93f},
      // One character per item; at least half the items must be single.
      {"single characters", row(letters, 5, 5), 0.775f},
      {"half single characters", row(half_letters, 5, 5), 0.775f},
      {"too few single characters", row({"ab", "cd", "ef", "gh", "ij", "kl", "a", "b", "c", "d"}, 5, 5), 0.1f},
      {"nine items", row({"a", "b", "c", "d", "e", "f", "g", "h", "i"}, 5, 5), 0.1f},
      // Tight setting: the smallest gap is under 0.4 of the size.
      {"tight gaps", row(letters, 5, 2), 0.1f},
      // Wide gaps are clamped to twice the size; gaps over three sizes do not count.
      {"clamped", row(letters, 5, 25), 2.0f},
      {"gaps beyond three sizes", row(letters, 5, 31), 0.1f},
      // Pairs at an ideograph are skipped, leaving no statistic.
      {"CJK", row({"中", "文", "字", "体", "中", "文", "字", "体", "中", "文", "字", "体"}, 5, 5), 0.1f},
  };
  // Seven usable pairs are too few: the pairs after items without a width are skipped.
  std::vector<TextItem> sparse = row(letters, 5, 5);
  for (std::size_t i : {1, 3, 5, 7}) sparse[i].width = 0;
  cases.push_back({"seven pairs", sparse, 0.1f});
  for (auto& c : cases) EXPECT_NEAR(page_word_gap_factor(c.items), c.want, 1e-5) << c.name;

  // The letter-spaced texts lose their spaces; others keep theirs.
  std::vector<TextItem> page = row(spaced, 50, 6);
  page.push_back(measured_item("a b", 600, 20));
  page.push_back(measured_item("two words", 700, 50));
  page_word_gap_factor(page);
  EXPECT_EQ(page[0].text, "Hello");
  EXPECT_EQ(page[9].text, "ab");
  EXPECT_EQ(page[10].text, "two words");
}

TEST(ItemTextUtils, LineOrderAndKeys) {
  auto at = [](float x, float y, float rotation = 0) {
    TextItem it = measured_item(std::to_string(static_cast<int>(x)), x, 10);
    it.y = y, it.rotation = rotation, it.height = 10;
    return it;
  };
  std::vector<TextItem> items{at(300, 700), at(72, 512.5f), at(72, 700), at(72, 700)};
  items[3].text = "second";
  extractor::sort_items_by_line(items);
  EXPECT_EQ(items[0].text, "72");
  EXPECT_EQ(items[1].text, "second");
  EXPECT_EQ(items[2].text, "300");
  EXPECT_EQ(items[3].y, 512.5f);
  EXPECT_EQ(extractor::rotated_baseline(at(0, 100, 180)), 110.0f);
  EXPECT_EQ(extractor::rotated_baseline(at(0, 100, -180)), 110.0f);
  EXPECT_EQ(extractor::rotated_baseline(at(0, 100, NAN)), 110.0f);
  EXPECT_EQ(extractor::rotated_baseline(at(0, 100, 90)), 100.0f);
}

TEST(ItemTextUtils, SupportedPositions) {
  TextItem a = measured_item("a", 99.5f, 1), b = measured_item("b", 100.4f, 1), c = measured_item("c", 250, 1), d = measured_item("d", 201, 1);
  EXPECT_EQ(extractor::supported_positions({100, 200}, {&a, &b, &c, &d}, 1.0f, 2), std::vector<float>{100});
}

}  // namespace
}  // namespace folioscan::extractor
