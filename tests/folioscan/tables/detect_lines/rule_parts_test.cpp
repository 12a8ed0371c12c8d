// The rule and text-row primitives the line detector's hypotheses share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"
#include "folioscan/tables/detect_lines/rule_indexes.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;

TEST(RulePartsTest, CollinearPiecesJoinAcrossSmallGapsOnly) {
  const auto merged = merge_collinear_rules({{100.0f, 10, 60}, {101.0f, 64, 120}, {101.5f, 200, 300}});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_NEAR(merged[0].position, 100.833f, 0.01f);
  EXPECT_FLOAT_EQ(merged[0].start, 10);
  EXPECT_FLOAT_EQ(merged[0].end, 120);
  EXPECT_FLOAT_EQ(merged[1].start, 200);
  // A slow drift ends a line after 2.0 from its first rule.
  EXPECT_EQ(merge_collinear_rules({{100, 0, 50}, {101.9f, 0, 50}, {103.8f, 0, 50}}).size(), 2u);
}

TEST(RulePartsTest, ExtentGroupsMatchWithinEightAtBothEnds) {
  const auto groups = group_rules_by_extent({{500, 10, 300}, {480, 15, 305}, {460, 10, 320}});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[1].size(), 1u);
  // Of two qualifying groups the strictly closer one wins, else the first.
  const auto closer = group_rules_by_extent({{500, 0, 100}, {480, 10, 110}, {460, 6, 106}, {440, 4, 104}});
  ASSERT_EQ(closer.size(), 2u);
  EXPECT_EQ(closer[0].size(), 2u);
  EXPECT_EQ(closer[1].size(), 2u);
  EXPECT_FLOAT_EQ(closer[1][1].start, 6);
}

TEST(RulePartsTest, ExtentGroupingScalesToManyRules) {
  // 100,000 rules of 1,000 distinct extents: the index keeps it near-linear
  // (a scan over every group would take minutes under the sanitizers).
  std::vector<RuleLine> rules;
  for (int i = 0; i < 100000; ++i) {
    const float s = static_cast<float>((i % 1000) * 20);
    rules.push_back({static_cast<float>(i), s, s + 30});
  }
  const auto groups = group_rules_by_extent(rules);
  ASSERT_EQ(groups.size(), 1000u);
  for (const auto& g : groups) EXPECT_EQ(g.size(), 100u);
}

TEST(RulePartsTest, CaptionsCutStacks) {
  struct Case {
    const char* caption;
    std::size_t stacks;
  };
  for (const Case c : {Case{"Table 2 Annual figures", 2}, Case{"TABLE 3 Results", 2}, Case{"Table +4\u00a0Costs", 2}, Case{"Tables 2", 1},
                       Case{"Table II", 1}, Case{"Table -1", 1}, Case{"Table 99999999999", 1}}) {
    LinePage p;
    RuleGroup g;
    for (int i = 0; i < 7; ++i) g.push_back({700.0f - 20.0f * static_cast<float>(i), 50, 400});
    p.text(60, 650, c.caption);  // between the 3rd (660) and 4th (640) rule
    const auto stacks = split_rule_stack(g, p.items, 1);
    ASSERT_EQ(stacks.size(), c.stacks) << c.caption;
    if (c.stacks == 2) {
      EXPECT_EQ(stacks[0].size(), 3u);
      EXPECT_EQ(stacks[1].size(), 4u);
    }
  }
}

TEST(RulePartsTest, OnlyACaptionOverTheRulesCutsTheStack) {
  // A table's three rules in the right column; the left column's caption
  // stands on the row of the table's body, beside the rules.
  for (const float x : {60.0f, 320.0f}) {
    LinePage p;
    const RuleGroup g{{700, 300, 550}, {685, 300, 550}, {620, 300, 550}};
    p.text(x, 650, "Table 1: West Persons", 200);
    EXPECT_EQ(split_rule_stack(g, p.items, 1).size(), x > 300 ? 2u : 1u) << x;
  }
}

TEST(RulePartsTest, AnEmptyBandAtAnEndOfATableCutsTheRuleOff) {
  // A booktabs table's three rules (header band, body band) under a head
  // rule or over a foot rule, with nothing between: the extra rule is no
  // rule of the table. Inside the table, or with the table's own bands
  // empty, the stack stays whole.
  struct Case {
    const char* what;
    std::vector<float> rules;
    std::size_t stacks, table_rules;
  };
  for (const Case& c : {Case{"a head rule over the top rule", {745, 730, 716, 648}, 2, 3},
                        Case{"a foot rule under the bottom rule", {730, 716, 648, 630}, 2, 3},
                        Case{"a double top rule", {732, 730, 716, 648}, 1, 4},
                        Case{"a table rule alone", {730, 716, 648}, 1, 3}}) {
    LinePage p;
    RuleGroup g;
    for (const float y : c.rules) g.push_back({y, 56, 555});
    p.text(60, 720, "North");
    p.text(300, 720, "East");
    for (int r = 0; r < 4; ++r) {
      p.text(60, 705.0f - 13.0f * static_cast<float>(r), "Cohort");
      p.text(300, 705.0f - 13.0f * static_cast<float>(r), "89.3");
    }
    const auto stacks = split_rule_stack(g, p.items, 1);
    ASSERT_EQ(stacks.size(), c.stacks) << c.what;
    const auto longest = std::max_element(stacks.begin(), stacks.end(),
                                          [](const RuleGroup& a, const RuleGroup& b) { return a.size() < b.size(); });
    EXPECT_EQ(longest->size(), c.table_rules) << c.what;
    // A page's rule set of several extents keeps the band: its wider rule
    // may be the table's own top rule over a side caption.
    EXPECT_EQ(split_rule_stack(g, ItemsByY(p.items, 1), false).size(), 1u) << c.what;
  }
}

TEST(RulePartsTest, ACaptionWrittenWordByWordCutsTheStack) {
  // pdfTeX writes each word as an item of its own: "Table" and "2:" make the
  // caption together, on one baseline.
  for (const bool one_line : {true, false}) {
    LinePage p;
    RuleGroup g;
    for (int i = 0; i < 6; ++i) g.push_back({700.0f - 20.0f * static_cast<float>(i), 50, 400});
    p.text(60, 650, "Table", 25);
    p.text(90, one_line ? 650.0f : 645.0f, "2:", 10);
    p.text(105, 650, "Annual", 30);
    EXPECT_EQ(split_rule_stack(g, p.items, 1).size(), one_line ? 2u : 1u) << one_line;
  }
}

TEST(RulePartsTest, ACaptionCutInsideAWordCutsTheStack) {
  // A rule under part of the caption line cuts its run inside "Table": the
  // pieces touch. Pieces a word space apart read as two words.
  for (const float gap : {0.0f, 3.0f}) {
    LinePage p;
    RuleGroup g;
    for (int i = 0; i < 6; ++i) g.push_back({700.0f - 20.0f * static_cast<float>(i), 50, 400});
    p.text(60, 650, "Ta", 12);
    p.text(72 + gap, 650, "ble 2: Deaths South", 90);
    EXPECT_EQ(split_rule_stack(g, p.items, 1).size(), gap == 0 ? 2u : 1u) << gap;
  }
}

TEST(RulePartsTest, TallEmptyBandsBreakInsideTheStackOnly) {
  // Six rules; a band 100 high whose text sits in its upper quarter.
  auto stack_with_band = [](std::size_t band) {
    RuleGroup g;
    float y = 800;
    for (std::size_t i = 0; i < 6; ++i) {
      g.push_back({y, 50, 400});
      y -= (i + 1 == band) ? 100.0f : 20.0f;
    }
    return g;
  };
  for (auto [band, expected] : {std::pair<std::size_t, std::size_t>{2, 2}, {1, 1}}) {
    const RuleGroup g = stack_with_band(band);
    LinePage p;
    p.text(60, g[band - 1].position - 10, "note");
    EXPECT_EQ(split_rule_stack(g, p.items, 1).size(), expected) << "band after rule " << band;
  }
}

TEST(RulePartsTest, RunningTextBetweenTwoRulesCutsTheStack) {
  // A head rule at 760 over the text block, then a table's three rules: the
  // band under the head rule holds lines of prose across the width of its
  // text, in one column or in three, which no row of a table is. Cells
  // parted by a column's gap that leave much of the width white, or only two
  // lines of prose, leave the stack whole.
  const std::string prose = "the samples were kept cold over the night and then";
  const struct {
    const char* what;
    std::vector<std::pair<float, float>> pieces;  // x and width of each line's items
    std::size_t lines;
    std::size_t first_stack;
  } cases[] = {
      {"prose lines", {{50, 345}}, 5, 1},
      {"prose lines in two runs", {{50, 120}, {172, 223}}, 5, 1},
      {"prose in three columns", {{50, 102}, {176, 102}, {300, 95}}, 5, 1},
      {"one column's prose under rules across the page", {{300, 95}}, 5, 1},
      {"cells apart", {{50, 120}, {250, 145}}, 5, 4},
      {"two lines of prose", {{50, 345}}, 2, 4},
  };
  for (const auto& c : cases) {
    LinePage p;
    p.text(60, 763, "Running head", 60);
    for (std::size_t l = 0; l < c.lines; ++l)
      for (const auto& [x, w] : c.pieces) p.text(x, 740.0f - 12.0f * static_cast<float>(l), prose, w);
    p.text(60, 520, "Label");
    p.text(300, 520, "Value");
    p.text(60, 500, "North");
    p.text(300, 500, "12.5");
    const RuleGroup g{{760, 50, 400}, {531, 50, 400}, {514, 50, 400}, {425, 50, 400}};
    const auto stacks = split_rule_stack(g, p.items, 1);
    ASSERT_FALSE(stacks.empty()) << c.what;
    EXPECT_EQ(stacks.front().size(), c.first_stack) << c.what;
  }
  // A statistical table's body: labels run out with leaders to figures set
  // close together across the width. Dots and figures are no words.
  LinePage body;
  body.text(60, 520, "Panel");
  for (int r = 0; r < 6; ++r) {
    const float y = 500.0f - 12.0f * static_cast<float>(r);
    body.text(50, y, "South . . . . . . . . .", 95);
    for (int c = 0; c < 5; ++c) body.text(150.0f + 50.0f * static_cast<float>(c), y, "54,089.7", 40);
  }
  EXPECT_EQ(split_rule_stack({{531, 50, 400}, {514, 50, 400}, {425, 50, 400}}, body.items, 1).size(), 1u);
}

TEST(RulePartsTest, ATitleUnderAHeadRuleCutsTheStack) {
  // A head rule at 760, then a heading in larger type and two short lines
  // over a table's three rules: the first band is no header. In the table's
  // own type it stays the stack's first band.
  for (const float heading_size : {14.0f, 10.0f}) {
    LinePage p;
    p.text(60, 740, "1 Estimate Over", 80);
    p.items.back().font_size = heading_size;
    p.text(60, 722, "Method as provide 2014.", 100);
    p.text(60, 710, "Characteristic only over provide.", 140);
    p.text(60, 690, "Output West");
    p.text(300, 690, "Population");
    p.text(60, 670, "North");
    p.text(300, 670, "701.1");
    const RuleGroup g{{760, 50, 400}, {703, 50, 400}, {685, 50, 400}, {650, 50, 400}};
    const auto stacks = split_rule_stack(g, p.items, 1);
    ASSERT_FALSE(stacks.empty());
    EXPECT_EQ(stacks.front().size(), heading_size > 10 ? 1u : 4u) << heading_size;
  }
}

TEST(RulePartsTest, EvenSpacing) {
  auto rules = [](std::vector<float> gaps) {
    std::vector<RuleLine> r{{500, 0, 100}};
    for (float g : gaps) r.push_back({r.back().position - g, 0, 100});
    return r;
  };
  EXPECT_TRUE(is_evenly_spaced(rules({12, 12, 12, 12})));
  EXPECT_FALSE(is_evenly_spaced(rules({12, 12, 12})));
  EXPECT_FALSE(is_evenly_spaced(rules({12, 12, 12, 30})));
}

TEST(RulePartsTest, TextRowsKeyOnTheirFirstItem) {
  // The reach is 0.4 of the font size (4 at size 10), never under 2.5.
  struct Case {
    float size, same, next;
  };
  for (const Case c : {Case{10, 3.9f, 4.1f}, Case{5, 2.4f, 2.6f}}) {
    LinePage p;
    p.text(10, 100, "a");
    p.text(30, 100 - c.same, "b");  // within reach: same row
    p.text(50, 100 - c.next, "c");  // past reach from the key, 0.2 below b: new row
    p.text(70, 100, " ");           // blank items never count
    for (auto& it : p.items) it.font_size = c.size;
    const auto rows = group_items_into_rows(p.items, {{110, 0, 200}, {90, 0, 200}}, 1);
    ASSERT_EQ(rows.size(), 2u) << c.size;
    EXPECT_EQ(rows[0].entries.size(), 2u) << c.size;
    EXPECT_EQ(rows[1].entries.size(), 1u) << c.size;
  }
}

TEST(RulePartsTest, ColumnStartsAndNearest) {
  LinePage p;
  p.text(10, 100, "x", 30);
  p.text(44, 100, "y", 26);
  p.text(80, 100, "z", 10);
  std::vector<ItemEntry> entries;
  for (std::size_t i = 0; i < p.items.size(); ++i) entries.emplace_back(i, &p.items[i]);
  EXPECT_EQ(column_starts(entries), (std::vector<float>{10, 80}));
  common::TextItem at50;
  at50.x = 50;
  EXPECT_EQ(nearest_column_start(at50, {40, 60}), 0u);
  EXPECT_FALSE(nearest_column_start(at50, {}).has_value());
}

TEST(RulePartsTest, SegmentsAreClassifiedAndNonFiniteOnesDropped) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<common::PageLine> segs{{0, 100, 200, 101, 1},  {50, 0, 50.5f, 300, 1}, {0, 0, 100, 100, 1},
                                   {0, 10, 19, 10, 1},     {0, 50, inf, 50, 1},    {nan, 60, 100, 60, 1},
                                   {0, 200, 300, 200, 2}};
  const auto rules = classify_segments(segs, 1);
  EXPECT_EQ(rules.segment_total, 6u);
  ASSERT_EQ(rules.horizontal.size(), 1u);
  ASSERT_EQ(rules.vertical.size(), 1u);
  EXPECT_FLOAT_EQ(rules.horizontal[0].position, 100.5f);
  EXPECT_FLOAT_EQ(rules.vertical[0].end, 300);
}

TEST(RulePartsTest, ShortVerticalPiecesJoinIntoOneRule) {
  // One 11.955-pt piece per row, as pdfTeX draws the | of a tabular.
  std::vector<common::PageLine> segs;
  for (int r = 0; r < 6; ++r) {
    const float top = 700.0f - 12.354f * static_cast<float>(r);
    segs.push_back({100, top - 11.955f, 100, top, 1});
  }
  const auto rules = classify_segments(segs, 1);
  ASSERT_EQ(rules.vertical.size(), 1u);
  EXPECT_NEAR(rules.vertical[0].end - rules.vertical[0].start, 73.7f, 0.1f);
}


TEST(RulePartsTest, RulePositionKeysCountTenthsOfAPoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, std::int32_t> cases[] = {
      {100.04f, 1000}, {99.96f, 1000}, {100.05f, 1001}, {-100.05f, -1001}, {nan, 0},
      {1e30f, std::numeric_limits<std::int32_t>::max()}, {-1e30f, std::numeric_limits<std::int32_t>::min()}};
  for (const auto& [position, key] : cases) EXPECT_EQ(rule_position_key({position, 0, 1}), key) << position;
  std::unordered_set<std::int32_t> keys{7};
  rule_position_keys({{100.04f, 0, 1}, {99.96f, 5, 9}, {100.05f, 0, 1}}, keys);
  EXPECT_EQ(keys, (std::unordered_set<std::int32_t>{7, 1000, 1001}));
}

}  // namespace
}  // namespace folioscan::tables::detect_lines
