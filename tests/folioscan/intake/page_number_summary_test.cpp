// The page-number analysis from page summaries against the whole-list
// analysis: the same furniture, trimmed lines and pages, and the same body
// size and heading tiers over the items that stay.
#include "folioscan/intake/page_number_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "page_number_summary_check.h"
#include "folioscan/layout/layout_items.h"

namespace folioscan::intake {
namespace {

using common::TextItem;
using testing::add_column;
using testing::word;

// Running headers with the page number in the header line, "Page N of M"
// footers as one item, and a margin line whose number reads as text.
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

// Book pages: the number at the outer edge, alternating sides, a title in
// larger type on some pages and body lines reaching into the bottom band.
std::vector<TextItem> book_document(std::uint32_t pages) {
  std::vector<TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    if (p % 3 == 1) items.push_back(word("Chapter " + std::to_string(p), 100, 740, p, 18));
    add_column(items, 100, 700, 48, 13, "text", p);
    items.push_back(word(std::to_string(p + 20), p % 2 ? 400 : 100, 30, p));
    items.back().bold = p % 2 == 0;
  }
  return items;
}

// A side margin: a page number and a running title beside a text block of
// prose rows, and text turned up the margin.
std::vector<TextItem> margin_document(std::uint32_t pages) {
  std::vector<TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    for (int r = 0; r < 30; ++r)
      items.push_back(word("words of the body row " + std::to_string(r), 120, 650 - 14.0f * r, p));
    items.push_back(word(std::to_string(160 + p), 20, 500, p));
    items.push_back(word("Essays", 20, 300, p));
    TextItem turned = word("archive 00" + std::to_string(p), 560, 400, p);
    turned.rotation = 90;
    items.push_back(turned);
  }
  return items;
}

// A footnote marker raised beside its note, and rows 2.5 apart across the
// bottom band's edge (one row chains into the next).
std::vector<TextItem> notes_document(std::uint32_t pages) {
  std::vector<TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    add_column(items, 100, 700, 20, 14, "prose", p);
    for (int k = 0; k < 6; ++k)
      items.push_back(word("chain " + std::to_string(k), 100 + 40.0f * k, 107.5f - 2.5f * k, p));
    items.push_back(word("2", 95, 62, p, 6));
    items.push_back(word("The note of this page", 100, 60, p, 8));
    items.push_back(word(std::to_string(p), 300, 30, p));
  }
  return items;
}

// A short document's running head in small italics over each page's title,
// its number at the right of the head row.
std::vector<TextItem> headed_document(std::uint32_t pages) {
  std::vector<TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    TextItem head = word("Letters of the Quarterly", 100, 770, p, 8);
    head.italic = true;
    items.push_back(head);
    items.push_back(word(std::to_string(p), 500, 770, p, 8));
    items.push_back(word("Part " + std::to_string(p) + " of the Paper", 150, 730, p, 16));
    add_column(items, 100, 700, 20, 12, "lines", p);
  }
  return items;
}

// One page of text over its number line set apart in the foot, and pages
// whose notes start with their numbers on their baselines, a tab left of
// their text (Writer's), over the page's number.
std::vector<TextItem> number_line_document(std::uint32_t pages) {
  std::vector<TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    add_column(items, 100, 700, 30, 12, "text", p);
    for (int k = 0; k < 2; ++k) {
      items.push_back(word(std::to_string(2 * p + k), 100, 70 - 16.8f * k, p, 7));
      items.push_back(word("note words of the page", 118, 70 - 16.8f * k, p, 7));
      items.push_back(word("wrapped words", 118, 61.6f - 16.8f * k, p, 7));
    }
    items.push_back(word(pages == 1 ? "Seite 7" : "- " + std::to_string(p) + " -", 280, 20, p));
  }
  return items;
}

TEST(PageNumberSummary, GivesTheWholeListVerdict) {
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
      {"book pages", book_document(12), 12},
      {"side margins", margin_document(5), 5},
      {"footnotes and chained rows", notes_document(6), 6},
      {"a one-page document's head", headed_document(1), 1},
      {"a two-page document's heads", headed_document(2), 2},
      {"a running head set as one", headed_document(4), 4},
      {"a one-page document's number line", number_line_document(1), 1},
      {"numbers that start note lines", number_line_document(3), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_as_whole_list(c.items, c.items.size(), c.page_count);
  }
  // The number lines go, the note numbers stay.
  for (const std::uint32_t pages : {1u, 3u}) {
    const auto numbered = number_line_document(pages);
    const Summarised got = summarise(numbered, numbered.size(), pages);
    for (std::size_t i = 0; i < numbered.size(); ++i)
      EXPECT_EQ(got.mask[i], numbered[i].y == 20) << pages << " pages: " << numbered[i].text;
  }
  // The heads go, page by page as over the whole list.
  for (const std::uint32_t pages : {2u, 4u}) {
    const auto headed = headed_document(pages);
    const Summarised got = summarise(headed, headed.size(), pages);
    for (std::size_t i = 0; i < headed.size(); ++i)
      EXPECT_EQ(got.mask[i], headed[i].y == 770) << pages << " pages: " << headed[i].text;
  }
}

// A5 pages (595 points high): a running head with a rule drawn as
// underscores at the top of every page (in the body's face, or in small
// italics), the number at the foot.
std::vector<TextItem> a5_document(std::uint32_t pages, bool small_italic) {
  std::vector<TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    items.push_back(word("Healthy Students Healthy Lives ______", 60, 548, p, small_italic ? 7 : 10));
    items.back().italic = small_italic;
    add_column(items, 60, 500, 28, 14, "text of the page", p);
    items.push_back(word(std::to_string(p + 2), 200, 30, p));
  }
  return items;
}

TEST(PageNumberSummary, MarginBandsFollowThePageHeight) {
  // Letter and A4 keep the fixed bands; a smaller page scales them from its
  // box's foot.
  for (const float top : {792.0f, 842.0f, 1190.0f}) {
    const layout::MarginBands b = layout::margin_bands(0, top);
    EXPECT_EQ(b.bottom, 100.0f) << top;
    EXPECT_EQ(b.top, 720.0f) << top;
  }
  const layout::MarginBands a5 = layout::margin_bands(0, 595);
  EXPECT_NEAR(a5.top, 541, 0.5);
  EXPECT_NEAR(a5.bottom, 75, 0.5);
  EXPECT_TRUE(a5.holds(548));
  EXPECT_FALSE(a5.holds(500));
  const layout::MarginBands shifted = layout::margin_bands(100, 695);
  EXPECT_NEAR(shifted.top, 641, 0.5);
  EXPECT_EQ(layout::margin_bands(0, 0).top, 720.0f);  // a box without height
}

TEST(PageNumberSummary, RunningHeadOfSmallPagesGoes) {
  struct Case {
    const char* name;
    std::uint32_t pages;
    bool small_italic;
    bool first_goes;  // a head set as one goes on its first page too
  };
  const Case cases[] = {
      {"a head in the body's face", 6, false, false},
      {"a head in small italics", 6, true, true},
      {"a two-page document's head set apart", 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto items = a5_document(c.pages, c.small_italic);
    layout::PageBands a5;
    for (std::uint32_t p = 1; p <= c.pages; ++p) a5[p] = layout::margin_bands(0, 595);
    expect_as_whole_list(items, items.size(), c.pages, a5);
    const Summarised got = summarise(items, items.size(), c.pages, a5);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const bool head = items[i].y == 548 && (c.first_goes || items[i].page > 1);
      const bool number = items[i].y == 30;
      EXPECT_EQ(got.mask[i], head || number) << items[i].page << ": " << items[i].text;
    }
    // Measured as on a Letter page, the head is a line of text.
    const Summarised letter = summarise(items, items.size(), c.pages);
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_TRUE(items[i].y != 548 || !letter.mask[i]) << items[i].page;
    }
  }
}

TEST(PageNumberSummary, FormFieldsFollowEveryPage) {
  // The fields stand after all pages' items in the document's list, in their
  // own order, which is not the pages' order.
  std::vector<TextItem> items = numbered_document(6);
  const std::size_t first_field = items.size();
  for (std::uint32_t p : {5u, 2u, 2u, 4u}) {
    TextItem f = word(p == 4 ? "Page of" : std::to_string(p + 1), 250 + 10.0f * p, 40, p);
    f.kind = common::TextItemKind::FormField;
    items.push_back(f);
  }
  expect_as_whole_list(items, first_field, 6);
}

TEST(PageNumberSummary, TrimmedLinesReadWithoutTheirNumbers) {
  const auto items = numbered_document(8);
  const Summarised got = summarise(items, items.size(), 8);
  ASSERT_FALSE(got.stripped.empty());
  EXPECT_EQ(got.stripped.front().text, "Journal of Examples");
  EXPECT_TRUE(got.mask[31]) << "the footer goes";
}

TEST(PageFurniture, MarksAndStripsByPosition) {
  const std::vector<TextItem> items = {word("a", 0, 0), word("b 3", 0, 0), word("c", 0, 0), word("4", 0, 0)};
  PageFurniture furniture;
  furniture.removed = {3};
  furniture.trimmed = {{1, "b", 2, 5}};
  EXPECT_EQ(furniture_marks(&furniture, 4), (std::vector<std::uint8_t>{0, 0, 0, 1}));
  EXPECT_EQ(furniture_marks(nullptr, 2), (std::vector<std::uint8_t>{0, 0}));
  std::vector<std::tuple<std::string, float, float>> kept;
  for (const auto& it : without_furniture(items, &furniture)) kept.emplace_back(it.text, it.x, it.width);
  EXPECT_EQ(kept, (std::vector<std::tuple<std::string, float, float>>{{"a", 0, 5}, {"b", 2, 5}, {"c", 0, 5}}));
  EXPECT_EQ(without_furniture(items, nullptr).size(), 4u);
}

}  // namespace
}  // namespace folioscan::intake

namespace folioscan::intake {
namespace {

// A page whose margin also holds a caption of several lines: its margin is not
// told apart, and its running title and number are found at their spots only
// when the page is rendered.
TEST(PageNumberSummary, FurnitureAtMarkedSpotsJoinsTheVerdict) {
  PageNumberSummary summary(4);
  std::vector<std::vector<TextItem>> pages;
  for (std::uint32_t p = 1; p <= 4; ++p) {
    std::vector<TextItem> items;
    add_column(items, 116, 700, 40, 11, "body of the page runs on", p);
    items.push_back(word("ER", 20, 700, p, 13));
    items.push_back(word("29,2", 20, 689, p, 13));
    items.push_back(word(std::to_string(160 + p), 20, 524, p, 13));
    if (p == 4)
      for (int k = 0; k < 6; ++k) items.push_back(word("Table I. effect", 20, 420 - 9.0f * k, p, 8));
    summary.add_page(p, items, items.size(), {});
    pages.push_back(std::move(items));
  }
  NumberingVerdict verdict = std::move(summary).finish();
  const auto before = verdict.pages.count(4) ? verdict.pages.at(4).removed : std::vector<std::size_t>{};
  EXPECT_TRUE(before.empty());
  add_furniture_at_marks(4, pages[3], verdict);
  ASSERT_TRUE(verdict.pages.count(4));
  EXPECT_EQ(verdict.pages.at(4).removed, (std::vector<std::size_t>{40, 41, 42}));
  EXPECT_TRUE(verdict.pages_with_numbers.count(4));
  // A second rendering of the page finds nothing more.
  add_furniture_at_marks(4, pages[3], verdict);
  EXPECT_EQ(verdict.pages.at(4).removed, (std::vector<std::size_t>{40, 41, 42}));
  for (std::uint32_t p = 1; p <= 3; ++p) {
    ASSERT_TRUE(verdict.pages.count(p)) << p;
    EXPECT_EQ(verdict.pages.at(p).removed, (std::vector<std::size_t>{40, 41, 42})) << p;
  }
}

}  // namespace
}  // namespace folioscan::intake
