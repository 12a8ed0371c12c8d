// The in-place page-number pass against the layout's grouping on a copy:
// the same stripped view, mask and pages, and the list given back as it was.
#include "folioscan/intake/page_number_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "folioscan/layout/layout_items.h"
#include "folioscan/layout/page_numbers.h"

namespace folioscan::intake {
namespace {

using common::TextItem;
using testing::add_column;
using testing::word;

auto fields(const TextItem& it) { return std::tuple(it.text, it.x, it.y, it.width, it.page, it.font_size); }

std::vector<std::tuple<std::string, float, float, float, std::uint32_t, float>> all_fields(
    const std::vector<TextItem>& items) {
  std::vector<std::tuple<std::string, float, float, float, std::uint32_t, float>> out;
  for (const auto& it : items) out.push_back(fields(it));
  return out;
}

// Pages of body text under a running header whose page number sits in the
// header line, footers "Page N of M" as one item, and a margin line with a
// number that reads as text.
std::vector<TextItem> numbered_document(std::uint32_t pages) {
  std::vector<TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    items.push_back(word("Journal of Examples " + std::to_string(p + 11), 100, 750, p));
    add_column(items, 100, 700, 30, 14, "body", p);
    items.push_back(word("Page " + std::to_string(p) + " of " + std::to_string(pages), 250, 40, p));
    if (p % 2 == 0) items.push_back(word("Figure 7 shows the rise", 100, 60, p));
  }
  return items;
}

TEST(PageNumberPassInPlace, MatchesTheGroupingOnACopy) {
  struct Case {
    const char* name;
    std::vector<TextItem> items;
    std::uint32_t page_count;
  };
  const std::vector<Case> cases = {
      {"no items", {}, 1},
      {"numbered pages", numbered_document(8), 8},
      {"one page", numbered_document(1), 1},
      {"numbers only", {word("12", 300, 40, 1), word("13", 300, 40, 2)}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = layout::group_page_items(c.items, c.page_count);
    std::vector<TextItem> items = c.items;
    std::vector<TextItem> seen;
    const auto verdict =
        strip_page_numbers_in_place(items, c.page_count, [&](const std::vector<TextItem>& stripped) { seen = stripped; });
    EXPECT_EQ(all_fields(seen), all_fields(expected.items));
    EXPECT_EQ(verdict.number_mask, expected.number_mask);
    EXPECT_EQ(verdict.pages_with_numbers, expected.pages_with_numbers);
    EXPECT_EQ(all_fields(items), all_fields(c.items)) << "the list comes back as given";
  }
}

TEST(PageNumberPassInPlace, TrimmedLinesGetTheirTextBack) {
  const auto original = numbered_document(8);
  std::vector<TextItem> items = original;
  std::vector<std::string> view_texts;
  const auto verdict = strip_page_numbers_in_place(items, 8, [&](const std::vector<TextItem>& stripped) {
    for (const auto& it : stripped) view_texts.push_back(it.text);
  });
  // The header's number leaves the view, its words stay.
  EXPECT_NE(std::find(view_texts.begin(), view_texts.end(), "Journal of Examples"), view_texts.end());
  EXPECT_FALSE(verdict.pages_with_numbers.empty());
  ASSERT_EQ(items.size(), original.size());
  EXPECT_EQ(items[0].text, "Journal of Examples 12");
  EXPECT_EQ(items[0].width, original[0].width);
}

}  // namespace
}  // namespace folioscan::intake
