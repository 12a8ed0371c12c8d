// Running heads that change from section to section, told across pages.
#include "folioscan/layout/section_heads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/extractor/test_items.h"

namespace folioscan::layout {
namespace {

using common::TextItem;

constexpr float kHeadY = 800, kFootY = 40;

// One page: its edge row (head or foot) in a small italic face, or in the
// body's, with the page number beside it, and three body lines of text of
// its own. An empty edge text leaves the row out.
void add_page(std::vector<TextItem>& items, std::uint32_t page, const std::string& edge, bool foot,
              bool body_face = false) {
  const float edge_y = foot ? kFootY : kHeadY;
  if (!edge.empty()) {
    TextItem head = testing::test_item(edge, 72, edge_y, 4.0f * static_cast<float>(edge.size()), body_face ? 10 : 8);
    head.font = body_face ? "Serif" : "Serif-Italic";
    head.italic = !body_face;
    head.page = page;
    items.push_back(head);
    TextItem number = testing::test_item(std::to_string(page), 520, edge_y, 8, 8);
    number.font = "Serif";
    number.page = page;
    items.push_back(number);
  }
  for (int k = 0; k < 3; ++k) {
    TextItem body = testing::test_item("Body line " + std::to_string(k) + " of page " + std::to_string(page) +
                                           " with words of its own.",
                                       72, 760.0f - 14.0f * static_cast<float>(k), 400, 10);
    body.font = "Serif";
    body.page = page;
    items.push_back(body);
  }
}

std::vector<std::string> repeat(std::initializer_list<std::pair<const char*, int>> sections) {
  std::vector<std::string> out;
  for (const auto& [text, pages] : sections) out.insert(out.end(), static_cast<std::size_t>(pages), text);
  return out;
}

TEST(SectionHeads, ChangingHeadsGoConstantHeadsAndBodyStay) {
  const std::string long_row = "This row has thirteen words and so it reads as a line of text";
  struct Case {
    const char* name;
    std::vector<std::string> edges;  // one per page
    bool foot;
    bool flagged;                    // every edge row goes, or none
  };
  const Case cases[] = {
      {"heads of sections of a few pages, one of a single page",
       repeat({{"1.1. ALPHA SECTION", 3}, {"1.2. BETA SECTION", 3}, {"2. GAMMA", 1}, {"2.1. DELTA PART", 5}}), false,
       true},
      {"feet that change the same way",
       repeat({{"Chapter One Notes", 4}, {"Chapter Two Notes", 4}, {"Chapter Three Notes", 4}}), true, true},
      {"a page without its head among them",
       repeat({{"1.1. ALPHA SECTION", 3}, {"", 1}, {"1.2. BETA SECTION", 4}, {"1.3. EPSILON", 4}}), false, true},
      {"one head on every page: the running rows' rule's", repeat({{"Annual Report", 12}}), false, false},
      {"every head a text of its own", {"A1 head", "B2 head", "C3 head", "D4 head", "E5 head", "F6 head",
                                        "G7 head", "H8 head", "I9 head", "J10 head", "K11 head", "L12 head"},
       false, false},
      {"rows too long for a head", repeat({{long_row.c_str(), 6}, {"Second section head", 6}}), false, false},
      {"too few pages", repeat({{"1.1. ALPHA SECTION", 2}, {"1.2. BETA SECTION", 1}}), false, false},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    for (std::size_t p = 0; p < c.edges.size(); ++p) add_page(items, static_cast<std::uint32_t>(p + 1), c.edges[p], c.foot);
    std::vector<bool> flags(items.size(), false);
    flag_section_heads(items, static_cast<std::uint32_t>(c.edges.size()), flags);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const bool edge_row = items[i].y == (c.foot ? kFootY : kHeadY);
      EXPECT_EQ(flags[i], edge_row && c.flagged) << c.name << ": page " << items[i].page << " " << items[i].text;
    }
  }
}

TEST(SectionHeads, BodyTextInTheHeadSlotStays) {
  // The top lines of the pages stand at one height in the body's face; some
  // repeat (tables' heads on the pages they run over), most do not.
  std::vector<TextItem> items;
  const char* tops[] = {"Name Value Unit", "Name Value Unit", "Name Value Unit", "Year Total Share",
                        "Year Total Share", "Yet another one", "More of the text", "The text goes on",
                        "Still more text", "Nearly at the end", "The last but one", "The last line"};
  for (std::uint32_t p = 1; p <= 12; ++p) add_page(items, p, tops[p - 1], false, true);
  std::vector<bool> flags(items.size(), false);
  flag_section_heads(items, 12, flags);
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_FALSE(flags[i]) << items[i].page << " " << items[i].text;
}

}  // namespace
}  // namespace folioscan::layout
