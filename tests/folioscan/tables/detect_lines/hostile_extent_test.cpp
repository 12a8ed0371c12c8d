// Column rules of hostile extent: a vertical rule drawn from -FLT_MAX to
// FLT_MAX (or far past any page) next to a ruled table must not stretch the
// grid to rules far above or below it, nor make prose a row of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_lines/line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;
using HostileGrid = std::vector<std::vector<std::string>>;

const HostileGrid kHostileCells{{"Region", "Count", "Share"},
                                {"North", "120", "0.4"},
                                {"South", "95", "0.3"},
                                {"West", "87", "0.3"}};

void hostile_word(LinePage& p, float x, float y, const std::string& s) {
  p.text(x, y, s, 4.5f * static_cast<float>(s.size()));
}

// A 4x3 table ruled both ways (rows 14 points, top rule at 700), prose above
// and below it, a signature rule with its labels far under the prose, and a
// head rule far above. `hostile` column rules reach from `far_low` to `far_high`.
LinePage hostile_page(const std::vector<std::size_t>& hostile, float far_low, float far_high) {
  LinePage p;
  for (int l = 0; l < 12; ++l) hostile_word(p, 60, 900 - 12 * static_cast<float>(l), "Words of running text above");
  for (int l = 0; l < 12; ++l) hostile_word(p, 60, 620 - 12 * static_cast<float>(l), "Words of running text below");
  const float xs[] = {55, 150, 250, 340};
  for (std::size_t r = 0; r < 4; ++r) {
    const float y = 690 - 14 * static_cast<float>(r);
    for (std::size_t c = 0; c < 3; ++c) hostile_word(p, xs[c] + 5, y, kHostileCells[r][c]);
  }
  for (int r = 0; r <= 4; ++r) p.hline(55, 340, 700 - 14 * static_cast<float>(r));
  for (std::size_t c = 0; c < 4; ++c) {
    const bool far = std::find(hostile.begin(), hostile.end(), c) != hostile.end();
    p.vline(xs[c], far ? far_low : 644, far ? far_high : 700);
  }
  p.hline(55, 340, 400);
  hostile_word(p, 60, 404, "Signature");
  hostile_word(p, 260, 404, "Date");
  p.hline(55, 340, 960);
  hostile_word(p, 60, 964, "Running head");
  return p;
}

TEST(HostileExtentTest, ColumnRulesOfHostileExtentKeepTheGridToItsRows) {
  struct Case {
    const char* name;
    std::vector<std::size_t> hostile;  // column rules drawn far past the table
    float low, high;
  };
  const std::vector<Case> cases{
      {"no hostile rule", {}, 0, 0},
      {"left frame from -FLT_MAX to FLT_MAX", {0}, -FLT_MAX, FLT_MAX},
      {"both frame rules from -FLT_MAX to FLT_MAX", {0, 3}, -FLT_MAX, FLT_MAX},
      {"every column rule from -FLT_MAX to FLT_MAX", {0, 1, 2, 3}, -FLT_MAX, FLT_MAX},
      {"every column rule far past the page", {0, 1, 2, 3}, -1e6f, 1e6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tables = hostile_page(c.hostile, c.low, c.high).detect();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells, kHostileCells);
  }
}

}  // namespace
}  // namespace folioscan::tables::detect_lines
