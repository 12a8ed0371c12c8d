// Borderless tables typeset with pdflatex on the spot: a space-aligned table
// of figures between prose, once in footnote size and once in body size, and
// a page of prose alone. The LaTeX source is the truth for every cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/typeset.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"

namespace folioscan::tables::detect_heuristic {
namespace {

using common::TextItem;

// The body size of the 12-point document: its footnote size, 10 points, is
// small print, and a superscript beside it is still large enough to read.
constexpr float kBase = 12.0f;

const std::vector<std::vector<std::string>> kCells = {
    {"Region", "2021", "2022", "2023"},    {"North", "1204", "1388", "1502"}, {"South", "9817", "9920", "9034"},
    {"East", "3310", "3475", "3520"},      {"West", "7046", "7193", "7288"},  {"Central", "5512", "5630", "5781"},
    {"Islands", "2205", "2317", "2409"},
};

std::string tabular(bool marker) {
  std::string rows;
  for (std::size_t r = 0; r < kCells.size(); ++r) {
    const auto& c = kCells[r];
    rows += c[0];
    if (marker && r == 2) rows += "\\textsuperscript{a}";
    rows += " & " + c[1] + " & " + c[2] + " & " + c[3] + " \\\\\n";
  }
  return "\\begin{center}\\begin{tabular}{lrrr}\n" + rows + "\\end{tabular}\\end{center}\n";
}

const char* kProse =
    "The regional figures below were collected over three years and are reported without any adjustment for "
    "seasonal effects. Each office counted its own cases and sent the totals at the end of the year, so the "
    "numbers of one year are comparable with those of the next one, and small differences between the offices "
    "should not be read as trends of their own.\n\n";

// Page 1: footnote-size table with a superscript marker; page 2: the same
// table at body size; page 3: prose alone.
std::string document() {
  return std::string("\\documentclass[12pt]{article}\\pagestyle{empty}\\begin{document}\n") + kProse +
         "{\\footnotesize " + tabular(true) + "}\n" + kProse + "\\newpage\n" + kProse + tabular(false) + kProse +
         "\\newpage\n" + kProse + kProse + kProse + "\\end{document}\n";
}

class GeneratedHeuristicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!::folioscan::testing::have_tool("pdflatex")) return;
    auto bytes = testing::typeset_latex(document());
    if (!bytes) return fixture_fault("the fixture did not typeset");
    auto doc = pdf::Document::open_bytes(*bytes);
    if (!doc.ok()) return fixture_fault("the typeset fixture does not open: " + doc.error().message);
    auto maps = fonts::tounicode::scan_document_char_maps(*doc);
    auto r = extractor::extract_page_text(*doc, maps, {});
    if (!r.ok()) return fixture_fault("the typeset fixture does not extract: " + r.error().message);
    pages_.emplace();
    for (const auto& it : r->items)
      if (it.kind == common::TextItemKind::Text) (*pages_)[it.page].push_back(it);
  }
  static void TearDownTestSuite() {
    pages_.reset();
    fault_.clear();
  }

  void SetUp() override {
    FOLIOSCAN_NEEDS_TOOL("pdflatex");
    ASSERT_TRUE(pages_) << fault_;
  }

  static const std::vector<TextItem>& page(std::uint32_t n) { return (*pages_)[n]; }
  static float text_width(const std::vector<TextItem>& items) {
    float lo = 1e30f, hi = -1e30f;
    for (const auto& it : items) {
      lo = std::min(lo, it.x);
      hi = std::max(hi, it.x + it.width);
    }
    return std::max(1.0f, hi - lo);
  }

  // Every taken item's text belongs to the table: no prose item is taken.
  static void expect_only_table_items(const common::DetectedTable& t, const std::vector<TextItem>& items) {
    std::string all;
    for (const auto& row : kCells)
      for (const auto& c : row) all += c + " ";
    for (std::size_t i : t.item_indices) {
      ASSERT_LT(i, items.size());
      const auto& text = items[i].text;
      EXPECT_TRUE(text == "a" || all.find(text) != std::string::npos) << "prose item taken: " << text;
    }
  }

  static void fixture_fault(std::string why) { fault_ = std::move(why); }

  static inline std::optional<std::map<std::uint32_t, std::vector<TextItem>>> pages_;
  static inline std::string fault_;
};

TEST_F(GeneratedHeuristicTest, FootnoteSizeTableBetweenProse) {
  const auto& items = page(1);
  const auto tables = detect_heuristic_tables(items, kBase, false, text_width(items));
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.columns.size(), 4u);
  ASSERT_EQ(t.cells.size(), kCells.size());
  for (std::size_t r = 0; r < kCells.size(); ++r)
    for (std::size_t c = 0; c < 4; ++c) {
      std::string want = kCells[r][c];
      if (r == 2 && c == 0) want += "<sup>a</sup>";
      EXPECT_EQ(t.cells[r][c], want) << r << "," << c;
    }
  expect_only_table_items(t, items);
}

TEST_F(GeneratedHeuristicTest, BodySizeTableBetweenProse) {
  const auto& items = page(2);
  const auto tables = detect_heuristic_tables(items, kBase, false, text_width(items));
  ASSERT_EQ(tables.size(), 1u);
  const auto& t = tables[0];
  ASSERT_EQ(t.columns.size(), 4u);
  EXPECT_EQ(t.cells, kCells);
  expect_only_table_items(t, items);
  // The small-font pass alone finds nothing at body size.
  EXPECT_TRUE(detect_heuristic_tables(items, kBase, true, text_width(items)).empty());
}

TEST_F(GeneratedHeuristicTest, ProsePageHasNoTable) {
  const auto& items = page(3);
  ASSERT_FALSE(items.empty()) << "the prose page gave no text";
  EXPECT_TRUE(detect_heuristic_tables(items, kBase, false, text_width(items)).empty());
}

}  // namespace
}  // namespace folioscan::tables::detect_heuristic
