// Page furniture: the text tests, the margin band, repeated running headers
// over three or more pages, and edge blocks of short documents.
#include "folioscan/markdown/furniture/furniture.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "folioscan/markdown/markdown_lines.h"

namespace folioscan::markdown::furniture {
namespace {

using testing::ItemSpec;
using testing::make_line;
using testing::text_line;

// One row of a table-driven test: an input and the verdict wanted for it. The loops print the text
// with a failure, so a broken row can be told from its neighbours.
struct TextCase {
  const char* text;
  bool expected;
};

TEST(FurnitureText, ListsHeadingsAndEnumerators) {
  // The pairs mark the boundaries: "12 Results" fails where "2) Results" passes, because a number
  // needs a full stop or bracket after it, and "-item" fails for want of a space after the dash.
  // Leading spaces are skipped, and the one-half sign counts as a number although it is not an
  // ASCII digit.
  const TextCase lists[] = {
      {"# Title", true},  {"- item", true},         {"* item", true},      {"\u2022 item", true},
      {"1. Introduction", true}, {"2) Results", true}, {"12 Results", false}, {"(a) first", true},
      {"(iv) fourth", true}, {"  (12) x", true},     {"(A) upper", false},  {"-item", false},
      {"", false},        {"Annual Report", false}, {"\u00BD. half", true},
  };
  for (const auto& c : lists) EXPECT_EQ(looks_like_list_or_heading(c.text), c.expected) << c.text;

  // Here the whole text has to be the enumerator, with both brackets and something between them.
  // Capitals fail, as they do in the list test above.
  const TextCase enumerators[] = {{"(a)", true},  {"(iv)", true},   {"(12)", true}, {"(A)", false},
                                  {"(abcd)", false}, {"()", false}, {"(a", false},  {"a)", false}};
  for (const auto& c : enumerators) EXPECT_EQ(is_enumerator_in_parentheses(c.text), c.expected) << c.text;
}

TEST(FurnitureText, NormalisedRepeatTexts) {
  // Numbers come off at either end and runs of white space shrink to one space, so headers that
  // differ in their page number compare equal. A text that is nothing but a number ends up empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Page 12", "Page"},
      {"3 Results of the survey 2021", "Results of the survey"},
      {"  Annual\tReport  of the   Board ", "Annual Report of the Board"},
      {"12", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_repeat_text(in), out) << in;
  EXPECT_TRUE(all_chars_equal("-----"));
  // Two em dashes are six bytes of UTF-8 that are not all alike, so this passes when whole
  // characters are compared and would fail byte by byte. The empty text below counts as not equal.
  EXPECT_TRUE(all_chars_equal("\u2014\u2014"));
  EXPECT_FALSE(all_chars_equal("--=-"));
  EXPECT_FALSE(all_chars_equal(""));
}

TEST(FurnitureText, EdgeBand) {
  PagePositions positions;
  // Twenty heights from 100 to 290. The band takes in the five lowest, 100 to 140, and the five
  // highest, 250 to 290.
  for (int i = 0; i < 20; ++i) positions[1].push_back(100.0f + 10.0f * static_cast<float>(i));
  positions[2] = {100, 200, 300};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  positions[3] = positions[1];
  // The NaN takes up one of the five upper places: 250 is in the band on page 1 but out of it on
  // page 3, where the upper end starts at 260.
  positions[3].push_back(nan);
  struct Case {
    float y;
    std::uint32_t page;
    bool expected;
  };
  // A height has to match one of the page's edge positions closely: 140.05 passes for 140, while
  // 145 and even 500, above every line, do not. Page 2 has just three positions, and there even
  // 999 is in the band; page 9 has none, and nothing is.
  const Case cases[] = {
      {100, 1, true},     {140.05f, 1, true}, {150, 1, false}, {240, 1, false},   {250, 1, true},
      {290, 1, true},     {145, 1, false},    {500, 1, false}, {nan, 1, false},   {999, 2, true},
      {100, 9, false},    {250, 3, false},    {260, 3, true},  {100, 3, true},
  };
  for (const auto& c : cases) EXPECT_EQ(in_edge_band(c.y, c.page, positions), c.expected) << c.y << " " << c.page;
}

TEST(FurnitureText, ConsistentPosition) {
  // The wandering heights spread over 120, which is too much against 300 (0.4) but little against
  // 2000 (0.06). A text seen once, or not listed, has nothing to contradict it and counts as
  // consistent.
  TextHeights heights = {{"steady", {760, 760.5f, 759.5f}}, {"wandering", {760, 700, 640}}, {"once", {760}}};
  EXPECT_TRUE(has_consistent_position("steady", heights, 300));
  EXPECT_FALSE(has_consistent_position("wandering", heights, 300));
  EXPECT_TRUE(has_consistent_position("wandering", heights, 2000));
  EXPECT_TRUE(has_consistent_position("once", heights, 300));
  EXPECT_TRUE(has_consistent_position("absent", heights, 300));
}

// Pages of 20 body lines (700 down to 434), each with its own text, and
// optional extra lines.
struct Pages {
  std::vector<TextLine> lines;

  // The extra lines go in ahead of the body. Body texts carry the page and line number in their
  // middle, where normalising leaves them, so no body line repeats on another page.
  void page(std::uint32_t p, const std::vector<TextLine>& extra = {}) {
    for (const auto& l : extra) lines.push_back(l);
    for (int i = 0; i < 20; ++i) {
      lines.push_back(text_line("page " + std::to_string(p) + " line " + std::to_string(i) + " of the running text",
                                700 - 14 * static_cast<float>(i), p));
    }
  }
  // Lists what stripping took away, as "page:text" in input order. Each kept line pays for one
  // input line with the same key, so with duplicates the count is right, but it is the later
  // copies that get reported. Lines must have at least one item, since at(0) throws otherwise.
  std::vector<std::string> removed(std::uint32_t last_page) const {
    const auto kept = strip_page_furniture(lines, last_page);
    std::multiset<std::string> left;
    for (const auto& l : kept) left.insert(std::to_string(l.page) + ":" + l.items.at(0).text);
    std::vector<std::string> out;
    for (const auto& l : lines) {
      const std::string key = std::to_string(l.page) + ":" + l.items.at(0).text;
      auto it = left.find(key);
      if (it == left.end()) {
        out.push_back(key);
      } else {
        left.erase(it);
      }
    }
    return out;
  }
};

using Removed = std::vector<std::string>;

TEST(RepeatedTexts, RunningHeadersLeaveLaterPages) {
  const std::string header = "Annual Report of the Board";
  Pages doc;
  for (std::uint32_t p = 1; p <= 3; ++p) doc.page(p, {text_line(header, 760, p)});
  EXPECT_EQ(doc.removed(3), Removed({"2:" + header, "3:" + header}));

  Pages numbered;
  // "Page 3" to "Page 5" all normalise to "Page" and stand at one height, yet they stay:
  // repetition alone does not condemn a line.
  for (std::uint32_t p = 1; p <= 3; ++p) numbered.page(p, {text_line("Page " + std::to_string(p + 2), 760, p)});
  EXPECT_EQ(numbered.removed(3), Removed());

  Pages wandering;
  const float heights[] = {760, 730, 790};
  for (std::uint32_t p = 1; p <= 3; ++p) wandering.page(p, {text_line(header, heights[p - 1], p)});
  EXPECT_EQ(wandering.removed(3), Removed());

  // Nothing repeats in a list of lines without margins in common.
  EXPECT_TRUE(strip_page_furniture({}, 5).empty());
}

TEST(RepeatedTexts, NeedThirtyPercentOfThePages) {
  const std::string footer = "Confidential draft for review";
  // Thirty percent of 14 pages is 4.2; four pages with the footer are enough and three are not, so
  // the bound is not rounded up.
  for (std::uint32_t with : {3u, 4u}) {
    Pages doc;
    for (std::uint32_t p = 1; p <= 14; ++p) {
      doc.page(p, p <= with ? std::vector<TextLine>{text_line(footer, 400, p)} : std::vector<TextLine>{});
    }
    Removed expected;
    if (with == 4) expected = {"2:" + footer, "3:" + footer, "4:" + footer};
    EXPECT_EQ(doc.removed(14), expected) << with;
  }
}

TEST(RepeatedTexts, ListsAndHeadingsProtectTheirHeight) {
  const std::string header = "Annual Report of the Board";
  for (const char* guard : {"1. Introduction", "- item", "\u2022 item", "(a) first"}) {
    Pages doc;
    doc.page(1, {text_line(header, 760, 1)});
    // The guard stands 0.1 off the header's height, so the match of heights has some tolerance. It
    // protects page 2 alone: page 3 still loses its header, and page 1 keeps its own as the first
    // showing.
    doc.page(2, {text_line(header, 760, 2), text_line(guard, 760.1f, 2, 10, 400)});
    doc.page(3, {text_line(header, 760, 3)});
    EXPECT_EQ(doc.removed(3), Removed({"3:" + header})) << guard;
  }
}

TEST(RepeatedTexts, SplitHeaderGoesAsAWhole) {
  Pages doc;
  for (std::uint32_t p = 1; p <= 3; ++p) {
    // The two pieces are separate lines sharing height 760, and both must go from each later page;
    // losing just one would leave half a header behind.
    doc.page(p, {text_line("Chapter 4", 760, p), text_line("Results", 760, p, 10, 400)});
  }
  EXPECT_EQ(doc.removed(3), Removed({"2:Chapter 4", "2:Results", "3:Chapter 4", "3:Results"}));
}

// One page: 20 body lines of 10-point text 12 apart, and an edge line.
std::vector<TextLine> short_page(const TextLine& edge, std::size_t body = 20) {
  std::vector<TextLine> lines;
  // The edge line comes first even when its height puts it at the foot, so its place in the vector
  // says nothing about its place on the page.
  lines.push_back(edge);
  for (std::size_t i = 0; i < body; ++i) {
    lines.push_back(text_line("body line " + std::to_string(i) + " of the page", 600 - 12 * static_cast<float>(i)));
  }
  return lines;
}

TEST(EdgeBlocks, SmallPrintAndBareLabelsAtTheEdges) {
  // Both edges stand 30 away from the body, two and a half line steps: 630 over the first line at
  // 600, and 342 under the last at 372.
  const float top = 630, bottom = 600 - 12 * 19 - 30;
  struct Case {
    const char* name;
    TextLine edge;
    bool removed;
  };
  // Neighbouring rows mostly differ in one trait. Wording with letters goes at size 8 but not at
  // the body's 10; a bare number goes at 10 but not at 14. Openings typical of footnotes keep a
  // line, as does standing just 10 above the body.
  const Case cases[] = {
      {"small-print journal line", text_line("Journal of Applied Examples", top, 1, 8), true},
      {"the same line in body size", text_line("Journal of Applied Examples", top, 1, 10), false},
      {"a bare page number", text_line("12", bottom, 1, 10), true},
      {"a footnote starting with its number", text_line("1 See the appendix", bottom, 1, 8), false},
      {"a footnote with a star", text_line("* Corresponding author", bottom, 1, 8), false},
      {"a single lowercase word first", text_line("a note on sources", bottom, 1, 8), false},
      {"a dagger footnote", text_line("\u2020 Deceased", bottom, 1, 8), false},
      {"three pieces", make_line({{"Left", 72, 8}, {"Middle", 250, 8}, {"Right", 450, 8}}, bottom), false},
      {"two letterless pieces", make_line({{"12", 72, 8}, {"2024", 450, 8}}, bottom), false},
      {"a large letterless label", text_line("12", bottom, 1, 14), false},
      {"a long letterless rule", text_line("- - - - - - - - - - - -", bottom, 1, 8), false},
      {"a line close to the body", text_line("Journal of Applied Examples", 610, 1, 8), false},
  };
  for (const auto& c : cases) {
    const auto lines = short_page(c.edge);
    const auto kept = strip_page_furniture(lines, 1);
    // Compares counts, so a failure shows that too many or too few lines went, not which ones.
    EXPECT_EQ(kept.size(), c.removed ? lines.size() - 1 : lines.size()) << c.name;
  }
}

TEST(EdgeBlocks, ShortPagesAreLeftAlone) {
  // Seven body lines and the edge make eight, and all stay. One body line more makes nine, and the
  // same edge line goes, which again leaves eight.
  const auto lines = short_page(text_line("Journal of Applied Examples", 630, 1, 8), 7);
  EXPECT_EQ(strip_page_furniture(lines, 2).size(), 8u);
  const auto nine = short_page(text_line("Journal of Applied Examples", 630, 1, 8), 8);
  EXPECT_EQ(strip_page_furniture(nine, 2).size(), 8u);
}

TEST(EdgeBlocks, MatchEdgeBlockDirectly) {
  std::vector<TextLine> lines = {text_line("Running title here", 700, 1, 8), text_line("Second line", 690, 1, 8),
                                 text_line("body", 650), text_line("body", 640)};
  EXPECT_EQ(match_edge_block(lines, {0, 1, 2, 3}, 20, 10), std::vector<std::size_t>({0, 1}));
  EXPECT_EQ(match_edge_block(lines, {0, 1, 2, 3}, 50, 10), std::nullopt);
  EXPECT_EQ(match_edge_block(lines, {0}, 1, 10), std::nullopt);
  EXPECT_EQ(match_edge_block(lines, {}, 1, 10), std::nullopt);
}

}  // namespace
}  // namespace folioscan::markdown::furniture

namespace folioscan::markdown::furniture {
namespace {

TEST(Furniture, NonFiniteGeometryKeepsTheBody) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One page and three pages, because repeated headers are judged from three pages on while edge
  // blocks serve short documents; both routes must withstand these values.
  for (std::uint32_t pages : {1u, 3u}) {
    Pages doc;
    for (std::uint32_t p = 1; p <= pages; ++p) {
      // Pages 1, 2 and 3 get a header height of NaN, plus and minus infinity. The heights of "x"
      // and "y" are finite, but their difference, 6e38, overflows a float to infinity.
      doc.page(p, {text_line("Odd running header text", p == 1 ? nan : (p == 2 ? inf : -inf), p, nan, nan),
                   text_line("x", 3e38f, p), text_line("y", -3e38f, p, inf, -inf)});
    }
    // Whether the odd lines go or stay is left open; what must hold is that no body line is lost.
    for (const auto& key : doc.removed(pages)) EXPECT_EQ(key.find(" of the running text"), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace folioscan::markdown::furniture
