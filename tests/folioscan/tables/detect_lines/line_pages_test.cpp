// Whole pages through the ruling-line detector and the dense-grid regions.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <random>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;

// A grid ruled both ways: `heights` top to bottom, columns at `xs`, one
// word in each cell (or none).
LinePage ruled_grid(const std::vector<float>& xs, const std::vector<float>& heights, bool with_text) {
  LinePage p;
  float y = 700;
  std::vector<float> ys{y};
  for (float h : heights) ys.push_back(y -= h);
  for (float r : ys) p.hline(xs.front(), xs.back(), r);
  for (float x : xs) p.vline(x, ys.back(), ys.front());
  if (with_text)
    for (std::size_t r = 0; r + 1 < ys.size(); ++r)
      for (std::size_t c = 0; c + 1 < xs.size(); ++c)
        p.text(xs[c] + 4, ys[r + 1] + 4, "v" + std::to_string(r) + std::to_string(c));
  return p;
}

TEST(LinePagesTest, GridRuledBothWaysGivesItsCells) {
  const auto p = ruled_grid({100, 200, 300, 400}, {30, 20, 25}, true);
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  EXPECT_EQ(t.columns, (std::vector<float>{100, 200, 300, 400}));
  EXPECT_EQ(t.rows, (std::vector<float>{700, 670, 650}));
  ASSERT_EQ(t.cells.size(), 3u);
  EXPECT_EQ(t.cells[0][0], "v00");
  EXPECT_EQ(t.cells[2][2], "v22");
  EXPECT_EQ(t.item_indices.size(), 9u);
}

TEST(LinePagesTest, EvenRulingRejectsPaperButNotRuledTables) {
  // Equal rows with column rules and text are a table; without text, or
  // without columns (writing paper), nothing.
  EXPECT_EQ(ruled_grid({100, 200, 300, 400}, {12, 12, 12, 12, 12, 12}, true).detect().size(), 1u);
  EXPECT_TRUE(ruled_grid({100, 200, 300, 400}, {12, 12, 12, 12, 12, 12}, false).detect().empty());
  LinePage paper;
  for (int i = 0; i < 20; ++i) paper.hline(72, 540, 700.0f - 24.0f * static_cast<float>(i));
  EXPECT_TRUE(paper.detect().empty());
  paper.text(80, 690, "Dear diary, today it rained.");
  EXPECT_TRUE(paper.detect().empty());
}

TEST(LinePagesTest, GridLimitsAndPageFrames) {
  std::vector<float> xs;
  for (int i = 0; i < 22; ++i) xs.push_back(50.0f + 20.0f * static_cast<float>(i));
  EXPECT_TRUE(ruled_grid(xs, {30, 30, 30}, true).detect().empty());  // 22 column edges
  xs.pop_back();
  EXPECT_EQ(ruled_grid(xs, {30, 30, 30}, true).detect().size(), 1u);
  // A page frame: few rules spanning 520 x 720.
  EXPECT_TRUE(ruled_grid({40, 300, 560}, {360, 360}, true).detect().empty());
}

struct LogCapture {
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
  spdlog::level::level_enum old = log().level();
  LogCapture() {
    log().sinks().push_back(sink);
    log().set_level(spdlog::level::trace);
  }
  ~LogCapture() {
    log().sinks().pop_back();
    log().set_level(old);
  }
  bool saw(const std::string& text) const {
    for (const auto& m : sink->last_formatted())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
};

// A table ruled only horizontally, each rule drawn as one segment per cell
// with a small gap at the column boundaries, rows of unequal height.
void segment_ruled_table(LinePage& p, float top, const std::vector<float>& heights) {
  const std::vector<float> xs{100, 200, 300, 400};
  float y = top;
  std::vector<float> ys{y};
  for (float h : heights) ys.push_back(y -= h);
  for (float r : ys)
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) p.hline(xs[c] + 2, xs[c + 1] - 2, r);
  for (std::size_t r = 0; r + 1 < ys.size(); ++r)
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) p.text(xs[c] + 8, ys[r + 1] + 5, std::to_string(10 * r + c));
}

TEST(LinePagesTest, TwoHorizontallyRuledTablesAreIndependentGrids) {
  LinePage p;
  segment_ruled_table(p, 700, {20, 24, 28, 22});
  segment_ruled_table(p, 400, {26, 20, 30});
  LogCapture logs;
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_TRUE(logs.saw("recovered 2 independent horizontal-segment grids"));
  EXPECT_TRUE(logs.saw(" — columns from horizontal segments"));
  EXPECT_EQ(tables[0].cells.size(), 4u);
  EXPECT_EQ(tables[1].cells.size(), 3u);
  EXPECT_EQ(tables[1].cells[0][0], "0");
  // Indices refer to the page's items even though the inner calls ran on copies.
  for (const auto& t : tables)
    for (std::size_t i : t.item_indices) EXPECT_LT(i, p.items.size());
  EXPECT_EQ(p.items[tables[1].item_indices.front()].text, "0");
  EXPECT_GE(p.items[tables[1].item_indices.front()].y, 300.0f);
}

TEST(LinePagesTest, AHeadRuleOverhangingSegmentColumnsBoundsNoRow) {
  // A running head's rule across the text block over a heading and a
  // paragraph, then a table ruled a segment a cell: the head rule overhangs
  // the columns its segments' ends give on both sides and adds no row.
  LinePage p;
  p.hline(50, 550, 720);
  p.text(57, 705, "Heading of the section", 110);
  p.text(57, 690, "A paragraph line that runs across the whole text block", 480);
  // Three rules of a two-column booktabs table, each drawn a piece a cell,
  // over a header and five body lines.
  const std::vector<float> xs{100, 250, 400};
  for (float r : {600.0f, 582.0f, 500.0f})
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) p.hline(xs[c] + 2, xs[c + 1] - 2, r);
  for (std::size_t c = 0; c + 1 < xs.size(); ++c) p.text(xs[c] + 8, 587, "Head" + std::to_string(c));
  for (int r = 0; r < 5; ++r)
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) p.text(xs[c] + 8, 570.0f - 15.0f * static_cast<float>(r), std::to_string(10 * r + c));
  const auto tables = p.detect();
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].cells.size(), 6u);
  EXPECT_EQ(tables[0].cells[0][0], "Head0");
  for (const auto& row : tables[0].cells)
    for (const auto& cell : row) EXPECT_EQ(cell.find("paragraph"), std::string::npos) << cell;
}

TEST(LinePagesTest, ACaptionUnderAHeadRuleStaysOutOfTheBooktabsTableBelow) {
  // A running head over its head rule, the caption, then a booktabs table
  // (top, header and bottom rules) across the text block; the header's
  // two-word labels stand over right-aligned figures. Above the caption or
  // below the bottom rule, the table is the same.
  for (const bool caption_above : {true, false}) {
    LinePage p;
    p.text(57, 749.5, "Letters Transactions", 85);
    p.hline(56.7f, 555.3f, 745);
    const float top = caption_above ? 714.0f : 735.0f, shift = top - 714.0f;
    if (caption_above) p.text(165, 721.2f, "Table 1: Beta Exports Households", 200);
    p.hline(56.7f, 555.3f, top);
    p.hline(56.7f, 555.3f, 699.2f + shift);
    p.hline(56.7f, 555.3f, 656.6f + shift);
    if (!caption_above) p.text(245, 643.6f + shift, "Table 1: Beta Exports Households", 200);
    const float rows[] = {703.1f, 688.6f, 674.7f, 660.8f};
    const char* header[] = {"Delta", "Income Table", "Births Households", "Total Output"};
    const float header_x[] = {60.8f, 170, 263.3f, 375};
    const float header_w[] = {25, 61.3f, 84.9f, 59.4f};
    for (int c = 0; c < 4; ++c) p.text(header_x[c], rows[0] + shift, header[c], header_w[c]);
    for (int r = 1; r < 4; ++r) {
      p.text(60.8f, rows[r] + shift, "Males", 27.5f);
      p.text(192.8f, rows[r] + shift, "77,766.8", 38.5f);
      p.text(309.8f, rows[r] + shift, "68,273.6", 38.5f);
      p.text(409.7f, rows[r] + shift, "799.0", 24.8f);
    }
    const auto tables = p.detect();
    ASSERT_EQ(tables.size(), 1u) << caption_above;
    const auto& cells = tables[0].cells;
    ASSERT_EQ(cells.size(), 4u) << caption_above;
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Delta", "Income Table", "Births Households", "Total Output"}))
        << caption_above;
    for (const auto& row : cells)
      for (const auto& cell : row) EXPECT_EQ(cell.find("Table 1"), std::string::npos) << caption_above;
  }
}

TEST(LinePagesTest, OneSegmentPerRowGivesNoColumns) {
  LinePage p;
  for (int i = 0; i < 5; ++i) p.hline(100, 400, 700.0f - 22.0f * static_cast<float>(i) - (i == 2 ? 5.0f : 0.0f));
  for (int i = 0; i < 4; ++i) p.text(110, 685.0f - 22.0f * static_cast<float>(i), "row");
  EXPECT_TRUE(p.detect().empty());
}

TEST(LinePagesTest, ManyRandomSegmentsStayBounded) {
  // 20,000 random segments of at least 20 pt: the detector must finish (the
  // 100,000-segment figure is a benchmark) having really looked at them.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 600), len(20, 200);
  LinePage p;
  for (int i = 0; i < 20000; ++i) {
    const float x = pos(rng), y = pos(rng), l = len(rng);
    if (i % 2) p.hline(x, x + l, y);
    else p.vline(x, y, y + l);
  }
  for (int i = 0; i < 200; ++i) p.text(pos(rng), pos(rng), "w");
  // Every segment is a rule of the page: the cap past which a page counts as drawn
  // with none is not what keeps the work bounded here.
  static_assert(kMaxPageRules > 20000);
  const auto rules = classify_segments(p.lines, 1);
  EXPECT_EQ(rules.horizontal.size() + rules.vertical.size(), p.lines.size());
  // Collinear pieces merge: the grid stages see some hundreds of rules each way.
  EXPECT_LE(merge_collinear_rules(rules.horizontal).size(), 1000u);
  EXPECT_LE(merge_collinear_rules(rules.vertical).size(), 1000u);
  // Noise is no table and no dense grid.
  EXPECT_TRUE(p.detect().empty());
  EXPECT_TRUE(table_regions_from_rule_grids(p.lines, {}, 1).empty());
}

LinePage character_boxes(int columns, float height, int horizontals) {
  LinePage p;
  for (int i = 0; i < columns; ++i) p.vline(100.0f + 15.0f * static_cast<float>(i), 300, 300 + height);
  const float right = 100.0f + 15.0f * static_cast<float>(columns - 1);
  for (int i = 0; i < horizontals; ++i)
    p.hline(100, right, 300 + height * static_cast<float>(i) / static_cast<float>(std::max(horizontals - 1, 1)));
  return p;
}

TEST(RuleGridRegionsTest, CharacterBoxFormsGiveOneRegion) {
  auto regions = [](const LinePage& p, std::vector<common::PageRect> rects = {}) {
    return table_regions_from_rule_grids(p.lines, rects, 1);
  };
  const auto found = regions(character_boxes(40, 80, 3));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Box{80, 280, 100 + 15 * 39 + 20, 400}));
  EXPECT_TRUE(regions(character_boxes(40, 50, 3)).empty());  // too low
  EXPECT_TRUE(regions(character_boxes(26, 80, 3)).empty());  // too few columns
  EXPECT_TRUE(regions(character_boxes(40, 80, 2)).empty());  // too few rows
  // A framing rectangle gives the region its box.
  const auto framed = regions(character_boxes(40, 80, 3), {{90, 290, 600, 100, 1}});
  ASSERT_EQ(framed.size(), 1u);
  EXPECT_EQ(framed[0], (Box{90, 290, 690, 390}));
}

}  // namespace
}  // namespace folioscan::tables::detect_lines
