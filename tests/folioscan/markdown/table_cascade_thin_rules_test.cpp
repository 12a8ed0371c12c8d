// Thin rules taken apart into their drawings, each read with its own text.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver_items.h"
#include "folioscan/markdown/table_cascade.h"
#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::markdown {
namespace {

using testing::text_at;

LineSegment h_rule(float x1, float x2, float y) { return {x1, y, x2, y, 1}; }
LineSegment v_rule(float x, float y1, float y2) { return {x, y1, x, y2, 1}; }

// A grid as a browser draws it, each cell's border a piece of its own:
// columns at `xs`, rules at `ys` (top first), open on its right.
void add_pieced_grid(std::vector<LineSegment>& rules, const std::vector<float>& xs, const std::vector<float>& ys) {
  for (float y : ys)
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) rules.push_back(h_rule(xs[c], xs[c + 1], y));
  for (std::size_t c = 0; c + 1 < xs.size(); ++c)
    for (std::size_t r = 0; r + 1 < ys.size(); ++r) rules.push_back(v_rule(xs[c], ys[r + 1], ys[r]));
}

// A frame of four rules, as a boxed figure draws it.
void add_frame(std::vector<LineSegment>& rules, float left, float right, float bottom, float top) {
  rules.push_back(h_rule(left, right, top));
  rules.push_back(h_rule(left, right, bottom));
  rules.push_back(v_rule(left, bottom, top));
  rules.push_back(v_rule(right, bottom, top));
}

TEST(ThinRuleTablesApartTest, RulesThatMeetMakeOnePart) {
  // (second rule, parts): the first rule runs 100..200 at y 700.
  const struct {
    const char* what;
    LineSegment other;
    std::size_t parts;
  } cases[] = {
      {"the next piece of the rule", h_rule(200, 300, 700), 1},
      {"a piece after a gap within the slack", h_rule(201.5f, 300, 700), 1},
      {"a piece after a wider gap", h_rule(203, 300, 700), 2},
      {"a column rule crossing it", v_rule(150, 650, 750), 1},
      {"a column rule ending on it", v_rule(100, 650, 700), 1},
      {"a rule above it", h_rule(100, 200, 710), 2},
      {"a frame's side beside it", v_rule(230, 600, 750), 2},
  };
  for (const auto& c : cases) {
    const auto parts = connected_thin_rules({h_rule(100, 200, 700), c.other});
    EXPECT_EQ(parts.size(), c.parts) << c.what;
  }
  // A chain joins end to end; the parts keep the order of their first rule.
  const auto parts = connected_thin_rules(
      {h_rule(400, 450, 500), h_rule(100, 200, 700), v_rule(200, 600, 700), h_rule(200, 300, 600)});
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].size(), 1u);
  EXPECT_EQ(parts[1].size(), 3u);
  EXPECT_TRUE(connected_thin_rules({}).empty());
}

// A page of prose, a small ruled table at its top right and a figure's
// frame beside it.
struct TableBesideFigure {
  std::vector<common::TextItem> items;
  std::vector<LineSegment> rules;
  std::vector<std::size_t> cell_items;

  TableBesideFigure() {
    for (int line = 0; line < 40; ++line)
      for (int w = 0; w < 4; ++w) items.push_back(text_at("prose", 60.0f + 40.0f * static_cast<float>(w), 740.0f - 14.0f * static_cast<float>(line)));
    const std::vector<float> xs{300, 360, 420, 480}, ys{760, 740, 720, 700};
    add_pieced_grid(rules, xs, ys);
    for (std::size_t r = 0; r + 1 < ys.size(); ++r)
      for (std::size_t c = 0; c + 1 < xs.size(); ++c) {
        cell_items.push_back(items.size());
        items.push_back(text_at(r == 0 ? "head" : "1.5", xs[c] + 5, ys[r + 1] + 6));
      }
    add_frame(rules, 500, 560, 680, 760);
    items.push_back(text_at("fig", 515, 720));
  }
};

TEST(ThinRuleTablesApartTest, ASmallTableOnAPageOfProseIsReadWithItsOwnText) {
  const TableBesideFigure page;
  const auto found = thin_rule_tables_apart(page.items, page.rules, 1);
  ASSERT_EQ(found.size(), 1u);
  const auto& t = found[0];
  ASSERT_EQ(t.cells.size(), 3u);
  ASSERT_EQ(t.cells[0].size(), 3u);
  EXPECT_EQ(t.cells[0][0], "head");
  EXPECT_EQ(t.cells[2][2], "1.5");
  // The indices are the page's, and the figure's word is no cell.
  auto indices = t.item_indices;
  std::sort(indices.begin(), indices.end());
  EXPECT_EQ(indices, page.cell_items);
}

TEST(ThinRuleTablesApartTest, APartWithoutTextOrRulesEnoughGivesNoTable) {
  TableBesideFigure page;
  // The frame alone and a table drawn with no text in it.
  std::vector<common::TextItem> prose(page.items.begin(), page.items.begin() + 160);
  prose.push_back(page.items.back());
  EXPECT_TRUE(thin_rule_tables_apart(prose, page.rules, 1).empty());
  // Items of another page are not read.
  for (auto& it : page.items) it.page = 2;
  EXPECT_TRUE(thin_rule_tables_apart(page.items, page.rules, 1).empty());
}

}  // namespace
}  // namespace folioscan::markdown
