// Joining a smaller item without a space: small capitals after a capital and
// ordinal suffixes after a digit, however much the run's text ends in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/extractor/run_assembly.h"
#include "test_items.h"

namespace folioscan::extractor {
namespace {

using folioscan::testing::test_item;

// The runs of one line at y 100 holding `items`.
std::vector<common::TextItem> line_runs(const std::vector<common::TextItem>& items,
                                        const VerticalRules& rules = VerticalRules()) {
  LinePlan line;
  for (const auto& it : items) {
    line.items.push_back(&it);
    line.texts.push_back(it.text);
  }
  line.page = 1;
  line.y = 100;
  return merge_line_runs({line}, std::vector<std::optional<ClipRect>>(items.size()), items, rules);
}

std::vector<std::string> run_texts(const std::string& first, const std::string& second) {
  std::vector<common::TextItem> items = {test_item(first, 0, 100, 10, 10), test_item(second, 10.1f, 100, 10, 7)};
  for (auto& it : items) it.measured_width = false;
  std::vector<std::string> out;
  for (const auto& run : line_runs(items)) out.push_back(run.text);
  return out;
}

// Two cells' texts 2 pt apart on one line, a drawn rule perhaps between.
std::vector<std::string> cell_runs(const VerticalRules& rules) {
  const std::vector<common::TextItem> items = {test_item("1980", 0, 100, 20, 10), test_item("By", 22, 100, 10, 10)};
  std::vector<std::string> out;
  for (const auto& run : line_runs(items, rules)) out.push_back(run.text);
  return out;
}

TEST(RunMerge, TextRunsOnAcrossNoDrawnColumnRule) {
  using Runs = std::vector<std::string>;
  const auto rect = [](float x, float y, float w, float h, std::uint32_t page = 1) {
    return common::PageRect{x, y, w, h, page};
  };
  const struct {
    const char* what;
    std::vector<common::PageRect> rects;
    std::vector<common::PageLine> lines;
    Runs runs;
  } cases[] = {
      {"no rule", {}, {}, Runs{"1980 By"}},
      {"a thin filled rule between", {rect(21, 90, 0.5f, 30)}, {}, Runs{"1980", "By"}},
      {"a stroked line between", {}, {common::PageLine{21, 80, 21, 120, 1}}, Runs{"1980", "By"}},
      {"a rule drawn bottom up", {rect(21.5f, 120, -0.5f, -30)}, {}, Runs{"1980", "By"}},
      {"a rule above the line", {rect(21, 110, 0.5f, 30)}, {}, Runs{"1980 By"}},
      {"a rule of another page", {rect(21, 90, 0.5f, 30, 2)}, {}, Runs{"1980 By"}},
      {"a wide bar, no rule", {rect(20.5f, 90, 3, 30)}, {}, Runs{"1980 By"}},
      {"a tick too short to be a rule", {rect(21, 102, 0.5f, 3)}, {}, Runs{"1980 By"}},
      {"a rule past the gap", {rect(40, 90, 0.5f, 30)}, {}, Runs{"1980 By"}},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_runs(VerticalRules(c.rects, c.lines)), c.runs) << c.what;
}

TEST(RunMerge, SmallCapsAndOrdinalsAfterTrailingText) {
  const std::string spaces(70, ' '), dots(70, '.');
  const struct {
    std::string first, second;
    bool joined;
  } cases[] = {
      {"T", "HE", true},
      {"T" + spaces, "HE", true},  // the last visible character lies far back
      {"1", "ST", true},
      {"1" + spaces, "ST", true},
      {"1" + spaces, "HE", false},  // no ordinal suffix after a digit
      {"T" + dots, "HE", true},     // the last letter lies far back
      {"t" + dots, "HE", false},    // and is not a capital
      {dots, "HE", false},          // no letter at all
      {spaces, "HE", false},        // nothing visible
  };
  for (const auto& c : cases) {
    const auto runs = run_texts(c.first, c.second);
    if (c.joined) {
      EXPECT_EQ(runs, std::vector<std::string>{c.first + c.second}) << c.first << c.second;
    } else {
      EXPECT_EQ(runs.size(), 2u) << c.first << c.second;
    }
  }
}

// A term in a TeX bold face run in with its plain text ("First: the ...")
// carries no bold flag: the face's name ends its run all the same, so the
// text after it is not taken for bold.
TEST(RunMerge, TexBoldFaceEndsItsRun) {
  const struct {
    const char* first_font;
    const char* second_font;
    std::size_t runs;
  } cases[] = {
      {"JJQQET+CMBX9", "EFWQHJ+CMR9", 2},
      {"EFWQHJ+CMR9", "JJQQET+CMBX9", 2},
      {"JJQQET+CMBX9", "KLMNOP+CMBX9", 1},  // one face, two subsets
      {"EFWQHJ+CMR9", "ABCDEF+CMTI9", 1},   // the weight stays: italic flags tell the rest
  };
  for (const auto& c : cases) {
    std::vector<common::TextItem> items = {test_item("First:", 0, 100, 30, 9), test_item("the text", 32, 100, 40, 9)};
    items[0].font = c.first_font;
    items[1].font = c.second_font;
    const auto runs = line_runs(items);
    EXPECT_EQ(runs.size(), c.runs) << c.first_font << " " << c.second_font;
    EXPECT_EQ(runs.front().font, c.first_font);
  }
}

// A wrapped cell line ends its string close to the next column: the white
// there parts two runs where both strings start at a column's left edge, the
// one other lines of the table start at too, and never at a word space.
TEST(RunMerge, CellLinesPartAtTheNextColumnsEdge) {
  const struct {
    const char* name;
    std::string first;       // the joined line's first string, at x 0
    float gap;               // from its end to the next string
    float other_x;           // where the other lines' second strings start
    std::size_t other_lines; // lines of two cells besides the joined one
    float other_dy;          // how far below it they lie
    float first_x;           // where the joined line's first string starts
    float other_size;        // the other lines' font size
    float other_white;       // the white before their second strings
    std::size_t runs;
  } cases[] = {
      {"padding after the space", "Households Table ", 1.0f, 0, 2, 12, 0, 10, 40, 2},
      {"padding with no space glyph", "Households Table", 3.5f, 0, 2, 12, 0, 10, 40, 2},
      {"a word space", "Households Table", 2.5f, 0, 2, 12, 0, 10, 40, 1},
      {"strings that abut", "Households Table ", 0.2f, 0, 2, 12, 0, 10, 40, 1},
      {"no column starts there", "Households Table ", 1.0f, 4, 2, 12, 0, 10, 40, 1},
      {"one line starts there", "Households Table ", 1.0f, 0, 1, 12, 0, 10, 40, 1},
      {"the lines lie far down the page", "Households Table ", 1.0f, 0, 2, 300, 0, 10, 40, 1},
      {"the first string starts inside a cell", "Households Table ", 1.0f, 0, 2, 12, 30, 10, 40, 1},
      {"a heading over text of another size", "Households Table ", 1.0f, 0, 2, 12, 0, 6, 40, 1},
      // Words of justified lines after their word spaces start anywhere.
      {"words of other lines start there", "Households Table ", 1.0f, 0, 2, 12, 0, 10, 3, 1},
  };
  constexpr float kSize = 10, kWidth = 80;
  for (const auto& c : cases) {
    const float next_x = c.first_x + kWidth + c.gap;
    std::vector<common::TextItem> items = {test_item(c.first, c.first_x, 500, kWidth, kSize),
                                           test_item("Total Wages", next_x, 500, 50, kSize)};
    for (std::size_t l = 1; l <= c.other_lines; ++l) {
      const float y = 500 - c.other_dy - 12.0f * static_cast<float>(l - 1);
      const float x = next_x + c.other_x;
      items.push_back(test_item("Area Sigma", 0, y, x - c.other_white, c.other_size));
      items.push_back(test_item("Gamma", x, y, 30, c.other_size));
    }
    std::vector<LinePlan> plans;
    for (std::size_t i = 0; i < items.size();) {
      LinePlan line;
      line.page = 1;
      line.y = items[i].y;
      for (; i < items.size() && items[i].y == line.y; ++i) {
        line.items.push_back(&items[i]);
        line.texts.push_back(items[i].text);
      }
      plans.push_back(std::move(line));
    }
    const auto runs = merge_line_runs(plans, std::vector<std::optional<ClipRect>>(items.size()), items);
    std::size_t first_line = 0;
    for (const auto& run : runs) first_line += run.y == 500;
    EXPECT_EQ(first_line, c.runs) << c.name;
  }
}

// A word processor sets a right-aligned column's figures and the next
// column's text a cell padding apart, less than an em's third, with no space
// glyph: where lines nearby repeat the junction (the figures, of several
// widths, ending at one x, the text starting at one x) the runs part there.
// The first keeps the space the join would have set, so a line no table
// takes apart reads as printed.
TEST(RunMerge, RunsPartAtARightAlignedColumnsEdge) {
  const struct {
    const char* name;
    float gap;                  // from the figures' end to the text, at size 10
    bool widths_vary;           // else each line's first string starts at 100
    std::size_t lines;          // lines of the table
    std::vector<std::string> first_line;  // the first line's runs
    const char* leader = "";    // after each figure: a contents line's dots
  } cases[] = {
      {"figures flush right", 2.7f, true, 4, {"4,238 ", "Deaths"}},
      {"one line repeats it", 2.7f, true, 2, {"4,238 Deaths"}},
      // Lines opening with one word, or one date range over another.
      {"strings that start at one x", 2.7f, false, 4, {"4,238 Deaths"}},
      {"strings that abut", 0.5f, true, 4, {"4,238Deaths"}},
      {"a list label's white", 5.0f, true, 4, {"4,238 Deaths"}},
      // Contents lines: a leader's dots join their entry to its page number.
      {"after a leader", 2.7f, true, 4, {"4,238.... Deaths"}, "...."},
  };
  const char* const figures[] = {"4,238", "912", "16,004", "77"};
  for (const auto& c : cases) {
    std::vector<common::TextItem> items;
    for (std::size_t l = 0; l < c.lines; ++l) {
      const float y = 500 - 12.0f * static_cast<float>(l);
      const std::string figure = std::string(figures[l % 4]) + c.leader;
      const float width = c.widths_vary ? 5.0f * static_cast<float>(figure.size()) : 25;
      items.push_back(test_item(figure, 150 - width, y, width, 10));
      items.push_back(test_item(l == 0 ? "Deaths" : "Persons", 150 + c.gap, y, 35, 10));
    }
    std::vector<LinePlan> plans;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      LinePlan line;
      line.page = 1;
      line.y = items[i].y;
      for (const std::size_t k : {i, i + 1}) {
        line.items.push_back(&items[k]);
        line.texts.push_back(items[k].text);
      }
      plans.push_back(std::move(line));
    }
    const auto runs = merge_line_runs(plans, std::vector<std::optional<ClipRect>>(items.size()), items);
    std::vector<std::string> first;
    for (const auto& run : runs)
      if (run.y == 500) first.push_back(run.text);
    EXPECT_EQ(first, c.first_line) << c.name;
  }
}

}  // namespace
}  // namespace folioscan::extractor
