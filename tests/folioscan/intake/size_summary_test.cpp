// Size measures gathered a chunk of items at a time against the passes over
// the whole list.
#include "folioscan/intake/size_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "folioscan/layout/layout_items.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/heading/heading.h"

namespace folioscan::intake {
namespace {

using common::TextItem;
using testing::word;

// Feeds text items to a running size summary in pieces and compares the result with functions that
// see the whole list at once. The helper makes an item from its text, page, size and weight; the
// position is the same for all, so the cases differ in nothing else. Body size is settled first,
// because the heading tiers are worked out against it.
TextItem sized(const char* text, std::uint32_t page, float size, bool bold = false) {
  TextItem it = word(text, 100, 400, page, size);
  it.bold = bold;
  return it;
}

TEST(SizeSummary, MatchesTheWholeListPasses) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<TextItem> items;
  };
  // An empty list, repeated sizes across pages, near-equal sizes such as 14 and 14.2, bold text,
  // single large letters, NaN and infinity: the two ways of counting have to agree on each. The
  // empty list never reaches add, so it tests a fresh summary.
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"body and headings on several pages",
       {sized("body text", 1, 10), sized("body text", 2, 10), sized("Title", 1, 24), sized("Section", 1, 14),
        sized("Section", 2, 14.2f), sized("Sub", 3, 12.5f), sized("body", 3, 10), sized("more", 3, 10)}},
      {"bold headings only",
       {sized("body", 1, 11), sized("body", 2, 11), sized("Bold head", 1, 12, true), sized("Bold head", 2, 12, true),
        sized("x", 2, 12, true)}},
      {"drop cap and numbers", {sized("body", 1, 10), sized("A", 1, 40), sized("12", 2, 30), sized("ok", 2, 30)}},
      {"sizes that are no sizes",
       {sized("body", 1, 10), sized("nan", 1, kNaN), sized("inf", 2, kInf), sized("small", 2, 4),
        sized("Head", 2, 20)}},
      {"small body", {sized("tiny", 1, 8), sized("tiny", 1, 8), sized("Head", 1, 9.5f)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SizeSummary summary;
    // In uneven chunks, as pages and kept rows arrive.
    for (std::size_t i = 0; i < c.items.size(); i += 3) {
      // Each step of three items is split in two, after one item when i is even and after two when
      // it is odd. Eight items arrive as 1, 2, 2, 1, 1, 1; with four items the last chunk is
      // empty, which has to be harmless.
      const std::size_t end = std::min(c.items.size(), i + 1 + i % 2);
      summary.add(
          {c.items.begin() + static_cast<std::ptrdiff_t>(i), c.items.begin() + static_cast<std::ptrdiff_t>(end)}, true);
      summary.add({c.items.begin() + static_cast<std::ptrdiff_t>(end),
                   c.items.begin() + static_cast<std::ptrdiff_t>(std::min(c.items.size(), i + 3))},
                  true);
    }
    const float body = markdown::analysis::font_size_stats(c.items).body_size;
    EXPECT_EQ(summary.body_size(), body);
    EXPECT_EQ(summary.heading_tiers(body), markdown::analysis::document_heading_tiers(c.items, body));
  }
}

TEST(SizeSummary, CountsWithoutHeadingSizesLeaveNoTiers) {
  SizeSummary summary;
  // With false, sizes still count towards the body size: 10 wins with three items against two at
  // 30. The titles, three times as large, leave no tier.
  summary.add(
      {sized("body", 1, 10), sized("body", 2, 10), sized("Title", 1, 30), sized("Title", 2, 30), sized("body", 3, 10)},
      false);
  EXPECT_EQ(summary.body_size(), 10.0f);
  EXPECT_TRUE(summary.heading_tiers(10).empty());
}

}  // namespace
}  // namespace folioscan::intake
