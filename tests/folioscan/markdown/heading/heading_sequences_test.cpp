// The heading-sequence pass: numbering hierarchies and sidebar styles on
// small built documents of body lines and candidate lines.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>

#include "folioscan/markdown/heading/heading.h"
#include "folioscan/markdown/markdown_lines.h"

namespace folioscan::markdown::heading {
namespace {

using testing::ItemSpec;
using testing::make_line;

// Builds small documents as flat lists of lines, runs the heading pass over them and compares the
// line-to-level map it returns. Numbered cases go through numbered_doc, which spreads headings
// over pages; sidebar cases go through sidebar_doc, which sets bold labels in a column right of
// the body. Line position matters as well as geometry, because pairing distance, group limits and
// exclusions all work on indices or counts of lines. Sizes in the cases are to be read against
// this base of 10, so 10.5 is exactly the 1.05 ratio.
constexpr float kBase = 10.0f;
// Sidebar labels take the level after these tiers, so adding or removing a tier changes the level
// 3 expected in SidebarStyle.
const std::vector<float> kTwoTiers = {20.0f, 16.0f};

// Lines in document order; body lines are prose that never becomes a
// candidate (it ends with a period).
struct Doc {
  std::vector<TextLine> lines;

  // Appends in call order, which becomes document order whatever y says; the returned index is the
  // one the result map and the excluded set use.
  std::size_t add(const std::string& text, std::uint32_t page, float y, float x = 72, float size = kBase,
                  bool bold = false, const std::string& font = "Times-Roman") {
    lines.push_back(make_line({ItemSpec{text, x, size, bold, font}}, y, page));
    return lines.size() - 1;
  }
  void body(std::uint32_t page, std::size_t n, float top = 700) {
    for (std::size_t i = 0; i < n; ++i) add("the body text of this page runs on.", page, top - 14 * static_cast<float>(i));
  }
  // The excluded set holds indices into lines, so it is valid only for the order in which add was
  // called.
  HeadingLevels run(const LineIndexSet& excluded = {}) const {
    return promote_heading_sequences(lines, kBase, kTwoTiers, {}, excluded);
  }
};

struct Numbered {
  const char* text;
  std::uint32_t page;
};

// Each numbered line at the top of its page, followed by body lines.
Doc numbered_doc(const std::vector<Numbered>& heads, float size, bool bold, const std::string& font,
                 std::size_t body_per_page = 8) {
  Doc d;
  for (const auto& h : heads) {
    d.add(h.text, h.page, 750, 72, size, bold, font);
    d.body(h.page, body_per_page);
  }
  return d;
}

// Keys the result by heading text so that expectations need no line indices. Two promoted lines
// with the same text would merge into one entry, and each promoted line must have at least one
// item.
std::map<std::string, std::uint32_t> by_text(const Doc& d, const HeadingLevels& levels) {
  std::map<std::string, std::uint32_t> out;
  for (const auto& [line, level] : levels) out[d.lines[line].items[0].text] = level;
  return out;
}

TEST(HeadingSequences, NumberingHierarchy) {
  using M = std::map<std::string, std::uint32_t>;
  struct Case {
    const char* name;
    std::vector<Numbered> heads;
    float size;
    bool bold;
    const char* font;
    M expected;
  };
  // The level follows the depth of the number: "2." gives 1 and "2.1." gives 2. A heading counts
  // only with a partner of another depth under the same prefix, which is why 2.1 and 2.2 fail
  // alone but pass beside "2.". Size 9 is below the body yet passes through its bold, different
  // font.
  const Case cases[] = {
      {"nested numbers above the body", {{"2. Methods", 1}, {"2.1. Design", 2}, {"2.2. Data", 3}}, 10.5f, false,
       "Times-Roman", M{{"2. Methods", 1}, {"2.1. Design", 2}, {"2.2. Data", 2}}},
      {"bold in another font", {{"2. Methods", 1}, {"2.1. Design", 2}}, 9.0f, true, "Helvetica-Bold",
       M{{"2. Methods", 1}, {"2.1. Design", 2}}},
      {"equal depths never pair", {{"2.1. Design", 2}, {"2.2. Data", 3}}, 10.5f, false, "Times-Roman", M{}},
      {"regular body font below 1.05", {{"2. Methods", 1}, {"2.1. Design", 2}}, 10.0f, false, "Times-Roman", M{}},
      {"different prefixes", {{"2. Methods", 1}, {"3.1. Design", 2}}, 10.5f, false, "Times-Roman", M{}},
      {"a trailing year is fine", {{"3. Results 2019", 1}, {"3.1. Setup", 2}}, 10.5f, false, "Times-Roman",
       M{{"3. Results 2019", 1}, {"3.1. Setup", 2}}},
      {"dotted figures make a table row", {{"3. Results 2.5 4.1", 1}, {"3.1. Setup", 2}}, 10.5f, false,
       "Times-Roman", M{}},
      {"roman numerals have one level", {{"IV. Results", 1}, {"IV. Methods", 2}}, 10.5f, false, "Times-Roman", M{}},
      {"deep numbering caps at six", {{"1. A start", 1}, {"1.2.3.4.5.6.7. Deep", 2}}, 10.5f, false, "Times-Roman",
       M{{"1. A start", 1}, {"1.2.3.4.5.6.7. Deep", 6}}},
  };
  for (const auto& c : cases) {
    const Doc d = numbered_doc(c.heads, c.size, c.bold, c.font);
    EXPECT_EQ(by_text(d, d.run()), c.expected) << c.name;
  }
}

TEST(HeadingSequences, HierarchyPairsNeedDistanceOnOnePage) {
  for (std::size_t gap : {1u, 2u, 3u}) {
    Doc d;
    d.body(1, 8);
    d.add("4. Alpha", 1, 500, 72, 10.5f);
    d.body(1, gap - 1, 480);
    d.add("4.1. Beta", 1, 400, 72, 10.5f);
    d.body(1, 8, 380);
    EXPECT_EQ(d.run().size(), gap >= 3 ? 2u : 0u) << gap;
  }
}

TEST(HeadingSequences, ExcludedLinesAreNotConsidered) {
  const Doc d = numbered_doc({{"2. Methods", 1}, {"2.1. Design", 2}}, 10.5f, false, "Times-Roman");
  EXPECT_EQ(d.run().size(), 2u);
  EXPECT_TRUE(d.run({0}).empty());
}

TEST(HeadingSequences, LargeGroupsArePassedOver) {
  // Seven nested headings on seven pages; the group limit is a fifth of the
  // text lines, at least 4.
  std::vector<Numbered> heads = {{"1. Start", 1}, {"1.1. Aa", 2}, {"1.2. Bb", 3}, {"1.3. Cc", 4},
                                 {"1.4. Dd", 5},  {"1.5. Ee", 6}, {"1.6. Ff", 7}};
  EXPECT_EQ(numbered_doc(heads, 10.5f, false, "Times-Roman", 4).run().size(), 7u);  // 35 lines: limit 7
  EXPECT_TRUE(numbered_doc(heads, 10.5f, false, "Times-Roman", 3).run().empty());   // 28 lines: limit 5
}

struct Sidebar {
  std::vector<std::string> labels = {"Key Point", "Side Note", "Remember This"};
  float size = 8.0f;
  std::size_t body_between = 10;
  bool share_row = false;  // the second label at the height of a body line
  // A body line beside the second label: its height and x offsets from it.
  std::optional<std::pair<float, float>> neighbour = std::nullopt;
};

Doc sidebar_doc(const Sidebar& s) {
  Doc d;
  float y = 740;
  for (std::size_t k = 0; k < s.labels.size(); ++k) {
    const bool shared = s.share_row && k == 1;
    // Body lines are 14 apart, so y - 7 sets a label midway between two of them: the second label
    // lands at 593, between 600 and 586. The shared variant uses y - 14 = 586, exactly the height
    // of the next body line.
    const float label_y = shared ? y - 14 : y - 7;
    d.add(s.labels[k], 1, label_y, 400, s.size, true, "Helvetica-Bold");
    if (k == 1 && s.neighbour) d.add("the body text beside it runs on.", 1, label_y + s.neighbour->first, 400 + s.neighbour->second);
    for (std::size_t i = 0; i < s.body_between; ++i) {
      y -= 14;
      d.add("the body text of this page runs on.", 1, y);
    }
  }
  return d;
}

TEST(HeadingSequences, SidebarStyle) {
  struct Case {
    const char* name;
    Sidebar sidebar;
    std::size_t promoted;
  };
  // The default has 3 labels in 33 lines; with 3 body lines after each label it is 3 in 12, too
  // large a share. Three copies of one text do not make a style either. The neighbour cases
  // bracket the limits: a height difference of 2.0 blocks promotion and 2.5 does not, while at
  // equal height a start 20 to the right is still accepted.
  const Case cases[] = {
      {"bold small labels apart from the body", Sidebar{}, 3},
      {"too many candidates", Sidebar{.body_between = 3}, 0},
      {"a label ending in a function word", Sidebar{.labels = {"Key Point", "Notes of", "Remember This"}}, 0},
      {"labels at body size", Sidebar{.size = 10.0f}, 0},
      {"one repeated label", Sidebar{.labels = {"Key Point", "Key Point", "Key Point"}}, 0},
      {"a label beside a body line", Sidebar{.share_row = true}, 0},
      {"a line 2.0 above, far right", Sidebar{.neighbour = std::pair(2.0f, 100.0f)}, 0},
      {"a line 2.0 below, far left", Sidebar{.neighbour = std::pair(-2.0f, -30.0f)}, 0},
      {"a line 2.5 above", Sidebar{.neighbour = std::pair(2.5f, 100.0f)}, 3},
      {"a line at the height, 20 to the right", Sidebar{.neighbour = std::pair(0.0f, 20.0f)}, 3},
  };
  for (const auto& c : cases) {
    const Doc d = sidebar_doc(c.sidebar);
    const auto levels = d.run();
    EXPECT_EQ(levels.size(), c.promoted) << c.name;
    // The loop checks nothing when the map is empty, so the size check above is what covers the
    // rejected cases.
    for (const auto& [line, level] : levels) EXPECT_EQ(level, 3u) << c.name;  // fallback level with two tiers
  }
}

TEST(HeadingSequences, EmptyAndDegenerateInput) {
  EXPECT_TRUE(promote_heading_sequences({}, kBase, {}, {}, {}).empty());
  Doc d;
  d.lines.push_back(TextLine{});
  d.add("", 1, 700);
  d.add("2. Methods", 1, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 10.5f);
  d.add("2.1. Design", 2, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 10.5f);
  // The line without items and the one with empty text are passed over, while NaN and infinite
  // coordinates do not stop the numbered pair. The two are adjacent in the list but on different
  // pages, so the distance needed on one page does not apply.
  EXPECT_EQ(d.run().size(), 2u);
}

}  // namespace
}  // namespace folioscan::markdown::heading
