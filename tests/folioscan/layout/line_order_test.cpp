// Reading order of the items of one line: the base direction of lines with
// right-to-left letters and the order of turned lines without them.
#include "folioscan/layout/line_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "layout_items.h"

namespace folioscan::testing {
namespace {

std::vector<std::string> ordered_texts(std::vector<TextItem> items, bool use_line_end_rule) {
  layout::order_line_items(items, use_line_end_rule);
  std::vector<std::string> out;
  for (const auto& it : items) out.push_back(it.text);
  return out;
}

struct Placed {
  std::string text;
  float x;
};

std::vector<TextItem> line_of(const std::vector<Placed>& placed) {
  std::vector<TextItem> items;
  for (const auto& p : placed) items.push_back(word(p.text, p.x, 700));
  return items;
}

TEST(LineOrder, BaseDirectionOfLinesWithRightToLeftLetters) {
  const std::string shalom = "\u05E9\u05DC\u05D5\u05DD", olam = "\u05E2\u05D5\u05DC\u05DD";
  const std::string ab = "\u05D0\u05D1", abgd = "\u05D0\u05D1\u05D2\u05D3";
  struct Case {
    std::vector<Placed> line;
    bool use_line_end_rule;
    std::vector<std::string> want;
  } cases[] = {
      // More right-to-left letters: right to left, with or without the rule.
      {{{shalom, 0}, {olam, 50}, {"hi", 100}}, false, {"hi", olam, shalom}},
      {{{shalom, 0}, {olam, 50}, {"hi", 100}}, true, {"hi", olam, shalom}},
      // Fewer: left to right without the rule; with it only when both ends
      // of the line are left-to-right letters.
      {{{"abc", 0}, {ab, 50}, {"def", 100}}, false, {"abc", ab, "def"}},
      {{{"abc", 0}, {ab, 50}, {"def", 100}}, true, {"abc", ab, "def"}},
      {{{"abc", 0}, {ab, 50}}, false, {"abc", ab}},
      {{{"abc", 0}, {ab, 50}}, true, {ab, "abc"}},
      {{{ab, 0}, {"abc", 50}}, true, {"abc", ab}},
      // As many of each: the ends decide on a right-to-left page.
      {{{"ab", 0}, {abgd, 50}, {"cd", 100}}, true, {"ab", abgd, "cd"}},
      {{{"ab", 0}, {abgd, 50}, {"cd", 100}}, false, {"ab", abgd, "cd"}},
      {{{"abcd", 0}, {abgd, 50}}, true, {abgd, "abcd"}},
      // Digits and marks are no letters: the end letters are found inside.
      {{{"(12 abc", 0}, {ab, 60}, {"def.", 100}}, true, {"(12 abc", ab, "def."}},
      {{{"abc", 30}, {ab, 60}, {"!", 100}}, true, {"!", ab, "abc"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ordered_texts(line_of(c.line), c.use_line_end_rule), c.want)
        << c.line.front().text << " rule " << c.use_line_end_rule;
}

TEST(LineOrder, TurnedLinesWithoutRightToLeftLetters) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    // x, width, rotation of items "a", "b", "c" in that order.
    std::vector<std::array<float, 3>> items;
    std::vector<std::string> want;
  } cases[] = {
      {"upright by x", {{40, 10, 0}, {0, 10, 0}, {20, 10, 0}}, {"b", "c", "a"}},
      {"upside down by right edges", {{0, 10, 180}, {20, 10, 180}, {40, 10, 180}}, {"c", "b", "a"}},
      // The left edges would read b before a; the right edges say a first.
      {"wide item upside down", {{10, 100, 180}, {20, 5, 180}}, {"a", "b"}},
      {"range of upside down", {{0, 10, 135}, {20, 10, 225}, {40, 10, -180}}, {"c", "b", "a"}},
      {"no rotation counts upside down", {{0, 10, kNaN}, {20, 10, 180}}, {"b", "a"}},
      // Turned apart (an axis label among a chart's numbers): each item by
      // its own turn, the upside-down ones by their left edges mirrored.
      {"turned apart", {{0, 10, 180}, {20, 10, 0}, {40, 10, 180}}, {"c", "a", "b"}},
      {"quarter turns apart", {{0, 10, 90}, {20, 10, 0}}, {"b", "a"}},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    char name = 'a';
    for (const auto& [x, w, r] : c.items) {
      TextItem it = word(std::string(1, name++), x, 700);
      it.width = w;
      it.rotation = r;
      items.push_back(it);
    }
    EXPECT_EQ(ordered_texts(items, false), c.want) << c.name;
  }
  // Links follow the text items: an upright link does not undo the turn.
  std::vector<TextItem> items = {word("a", 0, 700), word("b", 20, 700), word("l", 40, 700)};
  items[0].rotation = items[1].rotation = 180;
  items[2].kind = common::TextItemKind::Link;
  EXPECT_EQ(ordered_texts(items, false), (std::vector<std::string>{"l", "b", "a"}));
}

}  // namespace
}  // namespace folioscan::testing
