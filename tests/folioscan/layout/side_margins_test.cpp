// Items in a side margin, apart from the text block: taken out of the body's
// lines, and the page numbers and running titles among them flagged as
// furniture across pages.
#include "folioscan/layout/side_margins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/layout_items.h"
#include "folioscan/layout/page_numbers.h"

namespace folioscan::layout {
namespace {

using testing::add_column;
using testing::word;

// A journal page: 40 body lines of prose from x = 116, and in the outer
// margin (x = 20 on even pages, beyond the block's right edge on odd ones)
// the running title and volume mark on the first rows and the page number
// on a row of its own beside a body line.
std::vector<common::TextItem> journal_page(std::uint32_t page, bool caption = false) {
  std::vector<common::TextItem> items;
  add_column(items, 116, 700, 40, 11, "body ", page, 76);
  const bool left = page % 2 == 0;
  const float x = left ? 20 : 530;
  items.push_back(word(left ? "ER" : "Shift work", x, 700, page, 13));
  items.push_back(word(left ? "29,2" : "interventions", x, 689, page, 13));
  items.push_back(word(std::to_string(160 + page), x, 700 - 11 * 16, page, 13));
  if (caption) items.push_back(word("Figure 1. Impact", x, 500, page, 9));
  return items;
}

std::vector<std::string> texts(const std::vector<common::TextItem>& items) {
  std::vector<std::string> out;
  for (const auto& it : items) out.push_back(it.text);
  return out;
}

TEST(SideMargins, MarginItemsLeaveTheBodyLines) {
  for (const std::uint32_t page : {2u, 3u}) {
    auto items = journal_page(page);
    const auto margin = take_side_margin_items(items);
    EXPECT_EQ(texts(margin), page == 2 ? (std::vector<std::string>{"ER", "29,2", "162"})
                                       : (std::vector<std::string>{"Shift work", "interventions", "163"}))
        << page;
    EXPECT_EQ(items.size(), 40u);
    // Laid out, no body line holds a margin word, and the margin's lines
    // follow the body's.
    const auto lines = run_banded_layout(journal_page(page), {}, {}, {});
    ASSERT_EQ(lines.size(), 43u) << page;
    for (std::size_t i = 0; i < 40; ++i) {
      ASSERT_EQ(lines[i].items.size(), 1u) << page << " " << i;
      EXPECT_EQ(lines[i].items.front().text.rfind("body ", 0), 0u) << page << " " << i;
    }
  }
}

TEST(SideMargins, NoMarginWithoutAClearBand) {
  const struct {
    const char* what;
    std::vector<common::TextItem> items;
  } cases[] = {
      {"a short left column beside a long one",
       [] {
         std::vector<common::TextItem> v;
         add_column(v, 57, 700, 3, 11, "left ", 1, 44);
         add_column(v, 320, 700, 30, 11, "right ", 1, 44);
         return v;
       }()},
      {"labels of a table beside its figures",
       [] {
         std::vector<common::TextItem> v;
         for (int r = 0; r < 30; ++r) {
           v.push_back(word("Rural", 57, 700 - 11.0f * r));
           for (int c = 0; c < 8; ++c) v.push_back(word("12.5", 150 + 50.0f * c, 700 - 11.0f * r));
         }
         return v;
       }()},
      {"a page of prose only",
       [] {
         std::vector<common::TextItem> v;
         add_column(v, 72, 700, 30, 11, "body ", 1, 90);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    auto items = c.items;
    EXPECT_TRUE(take_side_margin_items(items).empty()) << c.what;
    EXPECT_EQ(items.size(), c.items.size()) << c.what;
  }
}

TEST(SideMargins, PageNumbersAndRepeatedTitlesAreFurniture) {
  std::vector<common::TextItem> items;
  for (std::uint32_t p = 1; p <= 4; ++p)
    for (auto& it : journal_page(p, p == 3)) items.push_back(it);
  const auto mask = page_number_mask(items, 4);
  ASSERT_EQ(mask.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& t = items[i].text;
    const bool body = t.rfind("body ", 0) == 0;
    // A caption in the margin of one page is text of that page.
    const bool kept = body || t.rfind("Figure", 0) == 0;
    EXPECT_EQ(mask[i], !kept) << items[i].page << " " << t;
  }
}

// Six journal pages, the last of which also holds a table's caption of
// several lines in its margin: more margin items than a margin may hold.
std::vector<common::TextItem> crowded_last_margin() {
  std::vector<common::TextItem> items;
  for (std::uint32_t p = 1; p <= 6; ++p) {
    auto page = journal_page(p);
    if (p == 6)
      for (int k = 0; k < 6; ++k) page.push_back(word("Table I. effect", 20, 420 - 9.0f * k, p, 8));
    for (auto& it : page) items.push_back(it);
  }
  return items;
}

// The crowded page's running title and number still go, as they stand where
// they stood on the other pages; its caption stays.
TEST(SideMargins, FurnitureAtItsSpotGoesOnACrowdedMarginToo) {
  const auto items = crowded_last_margin();
  std::vector<bool> flags(items.size(), false);
  const auto marks = flag_margin_furniture(items, flags);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].page == 6) {
      EXPECT_FALSE(flags[i]) << "the crowded margin is not told apart: " << items[i].text;
    }
  }
  const MarginSpots spots(marks);
  spots.flag(items, flags);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& t = items[i].text;
    const bool kept = t.rfind("body ", 0) == 0 || t.rfind("Table", 0) == 0;
    EXPECT_EQ(flags[i], !kept) << items[i].page << " " << t;
  }
  // Another text or another spot is no mark's.
  auto moved = items;
  for (auto& it : moved)
    if (it.page == 6 && it.text == "ER") it.y -= 2;
  std::vector<bool> none(items.size(), false);
  spots.flag(moved, none);
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (moved[i].page == 6) {
      EXPECT_EQ(none[i], moved[i].text == "29,2" || moved[i].text == "166") << moved[i].text;
    }
  }
}

// An identifier printed up the outer margin goes; turned text inside the
// text block (a table's turned header) stays.
TEST(SideMargins, TurnedTextBesideTheBlockIsFurniture) {
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 30, 11, "body ", 1, 90);
  common::TextItem id = word("arXiv:1601.03642v1 [cs.CV] 12 Jan 2016", 12, 232);
  id.rotation = 90, id.width = 20;
  common::TextItem header = word("Turned header", 200, 500);
  header.rotation = 270, header.width = 10;
  items.push_back(id);
  items.push_back(header);
  const auto mask = page_number_mask(items, 1);
  ASSERT_EQ(mask.size(), items.size());
  EXPECT_TRUE(mask[30]);
  EXPECT_FALSE(mask[31]);
  for (std::size_t i = 0; i < 30; ++i) EXPECT_FALSE(mask[i]) << i;
}

}  // namespace
}  // namespace folioscan::layout
