// Page-number detection and stripping on built items: the in-line rules of a
// row segment as a table of cases, the cross-page confirmations, and the
// removal that reports the pages it took numbers from.
#include "folioscan/layout/page_numbers.h"

#include <gtest/gtest.h>

#include "folioscan/layout/layout_items.h"
#include "folioscan/layout/layout_routines.h"

namespace folioscan::layout {
namespace {

using testing::word;

std::vector<std::optional<std::uint32_t>> candidates(const std::vector<common::TextItem>& items) {
  std::vector<std::optional<std::uint32_t>> c;
  for (const auto& it : items) c.push_back(margin_page_number(it));
  return c;
}

PageNumberMarks analyze(const std::vector<common::TextItem>& items, std::uint32_t page_count) {
  return analyze_page_numbers(items, candidates(items), page_count);
}

// Items laid left to right on one row with a gap of `gap` between them.
std::vector<common::TextItem> row(const std::vector<std::string>& texts, float y, float gap = 3, float x = 100,
                          std::uint32_t page = 1) {
  std::vector<common::TextItem> out;
  for (const auto& t : texts) {
    out.push_back(word(t, x, y, page));
    x = out.back().x + out.back().width + gap;
  }
  return out;
}

TEST(PageNumberRules, OneSegmentAtATime) {
  struct Case {
    const char* name;
    std::vector<common::TextItem> items;
    std::uint32_t page_count;
    std::vector<bool> in_text, furniture, mask;
  };
  std::vector<common::TextItem> rows_apart = {word("Figure", 100, 40), word("7", 140, 43)};
  std::vector<common::TextItem> rows_together = {word("Figure", 100, 40), word("7", 140, 42.99f)};
  // "Figure" ends at 130; 15 = 1.5 font sizes keeps the 7 in its segment.
  std::vector<common::TextItem> gap_inside = {word("Figure", 100, 40), word("7", 145, 40)};
  std::vector<common::TextItem> gap_outside = {word("Figure", 100, 40), word("7", 145.1f, 40)};
  // Date cells whose widths run into each other form one segment.
  std::vector<common::TextItem> merged_cells = {word("07/10/2015", 30, 88), word("07/14/2015", 70, 88),
                                        word("07/13/2015", 110, 88), word("Main LLC", 235, 88), word("35", 524, 88)};
  const std::vector<Case> cases = {
      {"lone number", row({"7"}, 40), 10, {false}, {false}, {true}},
      {"dashes", row({"-", "7", "-"}, 40), 10, {false, false, false}, {true, true, true}, {true, true, true}},
      {"page word", row({"Page", "7"}, 40), 10, {false, true}, {false, true}, {false, true}},
      {"page n of m", row({"Page", "7", "of", "12"}, 40), 12, {false, true, false, true}, {true, true, true, true},
       {true, true, true, true}},
      {"n of m", row({"7", "of", "12"}, 40), 12, {true, false, true}, {true, false, false}, {true, false, false}},
      {"figure reference", row({"Figure", "7", "shows"}, 40), 10, {false, true, false}, {false, false, false},
       {false, false, false}},
      {"rows 3 apart", rows_apart, 10, {false, false}, {false, false}, {false, true}},
      {"rows 2.99 apart", rows_together, 10, {false, true}, {false, false}, {false, false}},
      {"gap of 1.5 sizes joins", gap_inside, 10, {false, true}, {false, false}, {false, false}},
      {"wider gap splits", gap_outside, 10, {false, false}, {false, false}, {false, true}},
      // 250 is above the 40-page limit of 160; its neighbour is a number.
      {"beyond the limit", row({"Intro", "5", "250"}, 40), 40, {false, true, true}, {false, false, false},
       {false, false, false}},
      {"no limit for huge counts", row({"Intro", "5", "250"}, 40), 1u << 30, {false, true, false},
       {false, false, false}, {false, false, true}},
      // A row of three numbers at the foot of a page is table data.
      {"table row", row({"12", "34", "56"}, 50, 40), 10, {true, true, true}, {false, false, false},
       {false, false, false}},
      {"table row of merged cells", merged_cells, 10, {false, false, false, false, true},
       {false, false, false, false, false}, {false, false, false, false, false}},
      {"spread numbers", row({"12", "13"}, 50, 300), 10, {false, false}, {false, false}, {true, true}},
      {"body text", row({"7"}, 400), 10, {false}, {false}, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = analyze(c.items, c.page_count);
    EXPECT_EQ(m.in_text, c.in_text);
    EXPECT_EQ(m.furniture, c.furniture);
    EXPECT_EQ(page_number_mask(c.items, c.page_count), c.mask);
  }
}

TEST(PageNumberRules, EmptyAndUngroupedItems) {
  const auto m = analyze({}, 5);
  EXPECT_TRUE(m.in_text.empty() && m.furniture.empty());
  // An image placeholder never joins a row, so the 7 stands alone.
  auto items = row({"Figure", "7"}, 40);
  items[0].kind = common::TextItemKind::Image;
  EXPECT_EQ(page_number_mask(items, 5), (std::vector<bool>{false, true}));
}

TEST(PageNumberRules, NoteMarkersBesideTheirTextStay) {
  // A footnote's marker is set in a smaller size with a rise that puts it on
  // a row of its own, right before its text; a page number stands apart.
  auto note = [](std::string marker, float marker_size, float rise, float gap, std::string first = "Estimate") {
    common::TextItem m = word(std::move(marker), 104, 72 + rise, 1, marker_size);
    common::TextItem t = word(std::move(first), m.x + m.width + gap, 72, 1, 9);
    return std::vector<common::TextItem>{m, t, word("by the regional office.", t.x + t.width + 3, 72, 1, 9)};
  };
  struct Case {
    const char* name;
    std::vector<common::TextItem> items;
    bool marker_kept;
  };
  auto after_word = note("3", 6, 3.8f, 0.5f);
  std::swap(after_word[0].x, after_word[1].x);  // "Estimate³"
  after_word[0].x = after_word[1].x + after_word[1].width + 0.2f;
  const std::vector<Case> cases = {
      {"marker before its note", note("1", 6, 3.8f, 0.5f), true},
      {"marker before a note that opens with a year", note("2", 6, 3.8f, 0.5f, "2021"), true},
      {"marker after a word", after_word, true},
      {"full-size number beside text", note("1", 9, 3.8f, 0.5f), false},
      {"small number far from text", note("1", 6, 3.8f, 20), false},
      {"small number a line above", note("1", 6, 14, 0.5f), false},
      {"small number on the text's row", note("1", 6, 0, 0.5f), true},  // the in-line rules read it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(page_number_mask(c.items, 1)[0], !c.marker_kept);
  }
}

// "Journal of Examples N" at the top of `pages` pages of a 20-page document,
// the number growing by `step` per page.
std::vector<common::TextItem> running_header(std::uint32_t pages, std::uint32_t step, bool constant = false) {
  std::vector<common::TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    for (auto& it : row({"Journal", "of", "Examples", std::to_string(constant ? 3 : p * step)}, 750, 3, 100, p))
      items.push_back(std::move(it));
    items.push_back(word("Body text of the page goes here", 100, 400, p));
  }
  return items;
}

std::size_t furniture_numbers(const std::vector<common::TextItem>& items, const PageNumberMarks& m) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    n += m.furniture[i] && margin_page_number(items[i]).has_value();
    EXPECT_FALSE(m.furniture[i] && !margin_page_number(items[i])) << "word flagged: " << items[i].text;
  }
  return n;
}

TEST(PageNumberConfirmation, RunningLines) {
  struct Case {
    const char* name;
    std::uint32_t pages, step;
    bool constant;
    std::size_t confirmed;
  };
  for (const Case& c : {Case{"one per page", 10, 1, false, 10}, Case{"two per page", 10, 2, false, 10},
                        Case{"volume number", 10, 1, true, 0}, Case{"three pages", 3, 1, false, 0}}) {
    SCOPED_TRACE(c.name);
    const auto items = running_header(c.pages, c.step, c.constant);
    EXPECT_EQ(furniture_numbers(items, analyze(items, 20)), c.confirmed);
  }
  // 30 x 143165577 wraps to 14 in 32 bits; the threshold is 42949674 pages.
  {
    const auto items = running_header(10, 1);
    EXPECT_EQ(furniture_numbers(items, analyze(items, 143165577u)), 0u);
  }
  // Irregular numbers: more than a fifth of the steps jump.
  auto items = running_header(10, 1);
  for (std::size_t i = 3, k = 0; i < items.size(); i += 5, ++k)
    if (k % 2 == 1) items[i].text = std::to_string(40 + 7 * k);
  EXPECT_EQ(furniture_numbers(items, analyze(items, 20)), 0u);
  // Two occurrences on one page make the whole line fail.
  items = running_header(10, 1);
  for (std::size_t i = 5; i < 9; ++i) {
    items[i].page = 1;
    items[i].x += 250;
  }
  EXPECT_EQ(furniture_numbers(items, analyze(items, 20)), 0u);
}

TEST(PageNumberConfirmation, TwoPageSpreads) {
  // Page extent 100..600; the numbers sit in the outer quarters, their font
  // size below 500 / 40.
  auto items = row({"Left", "page", "text"}, 400, 3, 100);
  for (auto& it : row({"Right", "page", "words"}, 400, 3, 450)) items.push_back(it);
  items.push_back(word("12", 100, 40));
  items.push_back(word("Chapter", 450, 40));
  items.push_back(word("13", 490, 40));
  items.push_back(word("x", 595, 400));
  const auto m = analyze(items, 30);
  EXPECT_TRUE(m.in_text[8]);
  EXPECT_TRUE(m.furniture[8]) << "vetoed 13 beside a standing 12";
  // Both vetoed: neither is confirmed.
  items[6] = word("Part", 75, 40);
  items.insert(items.begin() + 7, word("12", 100, 40));
  const auto m2 = analyze(items, 30);
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_FALSE(m2.furniture[i]) << items[i].text;
}

TEST(PageNumberConfirmation, AlternatingSides) {
  // Vetoed "Chapter 7" at the right of page 5 (offset 2); standing numbers
  // with offset 2 on the left of page 4 and of page 8.
  auto page = [](std::uint32_t p, std::vector<common::TextItem> margin) {
    std::vector<common::TextItem> out = {word("Body", 50, 400, p), word("end", 535, 400, p)};
    for (auto& it : margin) out.push_back(std::move(it));
    return out;
  };
  std::vector<common::TextItem> items;
  for (auto& it : page(5, {word("Chapter", 480, 40, 5), word("7", 520, 40, 5)})) items.push_back(it);
  for (auto& it : page(4, {word("6", 52, 40, 4)})) items.push_back(it);
  std::vector<common::TextItem> with_third = items;
  for (auto& it : page(8, {word("10", 52, 40, 8)})) with_third.push_back(it);
  auto m = analyze(with_third, 20);
  EXPECT_TRUE(m.in_text[3]);
  EXPECT_TRUE(m.furniture[3]) << "partner on page 4 and a third page";
  m = analyze(items, 20);
  EXPECT_FALSE(m.furniture[3]) << "the partner alone";
}

TEST(PageNumberStripping, RemovesFurnitureAndReportsPages) {
  EXPECT_TRUE(group_page_items({}, 1).items.empty());
  std::vector<common::TextItem> items = {word("Intro", 100, 400, 4), word("12", 300, 40, 4), word("More", 100, 380, 4)};
  for (auto& it : row({"Page", "3", "of", "12"}, 40, 3, 100, 3)) items.push_back(it);
  items.push_back(word("text", 100, 400, 3));
  for (auto& it : row({"Figure", "7", "shows"}, 40, 3, 100, 5)) items.push_back(it);
  const auto s = group_page_items(items, 12);
  std::vector<std::string> kept;
  for (const auto& it : s.items) kept.push_back(it.text);
  EXPECT_EQ(kept, (std::vector<std::string>{"Intro", "More", "text", "Figure", "7", "shows"}));
  EXPECT_EQ(s.pages_with_numbers, (std::set<std::uint32_t>{3, 4}));
  EXPECT_EQ(s.number_mask, (std::vector<bool>{false, true, false, true, true, true, true, false, false, false, false}));
}

TEST(PageNumberStripping, DocumentWithoutNumbersComesBackWhole) {
  std::vector<common::TextItem> items = {word("b", 10, 400, 2), word("a", 10, 500, 1)};
  const auto s = group_page_items(items, 2);
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].text, "b");
  EXPECT_TRUE(s.pages_with_numbers.empty());
  EXPECT_EQ(s.number_mask, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace folioscan::layout

namespace folioscan::layout {
namespace {

// "Journal of Examples" at the top left of each of `pages` pages, its page
// number far to the right on the same row, a line of body text below.
std::vector<common::TextItem> left_right_header(std::uint32_t pages, float wobble = 0) {
  std::vector<common::TextItem> items;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    const float y = 750 + (p % 2 ? wobble : 0);
    items.push_back(word("Journal of Examples", 100, y, p));
    items.push_back(word(std::to_string(p), 500, y, p));
    items.push_back(word("Body text of the page goes here", 100, 400, p));
  }
  return items;
}

TEST(PageNumberStripping, RunningHeaderRowsGoButOnTheirFirstPage) {
  struct Case {
    const char* name;
    std::vector<common::TextItem> items;
    bool header_goes;
    std::uint32_t page_count = 10;
  };
  auto few = left_right_header(3);
  // A three-page document whose last page heads its row with other words.
  auto two_of_three = left_right_header(3);
  two_of_three[6].text = "Appendix of the tables";
  auto no_numbers = left_right_header(10);
  for (std::size_t i = 1; i < no_numbers.size(); i += 3) no_numbers[i].y = 300;  // numbers in the body
  // Without a number the title must stand on every page but one.
  auto no_numbers_on_eight = no_numbers;
  for (std::size_t i = 0; i < no_numbers_on_eight.size(); i += 3)
    if (no_numbers_on_eight[i].page > 8) no_numbers_on_eight[i].text = "Appendix of the tables";
  auto no_numbers_on_nine = no_numbers;
  no_numbers_on_nine[27].text = "Appendix of the tables";
  // A row of three runs with no number is a table's header, not a title.
  auto header_cells = no_numbers;
  for (std::size_t i = 0; i < header_cells.size(); i += 3) {
    header_cells[i].text = "Region";
    header_cells[i + 1].text = "Population";
    header_cells[i + 1].y = header_cells[i].y;
    header_cells[i + 2].text = "Share of births";
    header_cells[i + 2].y = header_cells[i].y;
  }
  auto short_text = left_right_header(10);
  for (std::size_t i = 0; i < short_text.size(); i += 3) short_text[i].text = "Draft";
  // A short text is a running row only at the page's very edge, on every page.
  auto short_on_nine = short_text;
  short_on_nine[27].text = "Notes";
  auto short_inside = short_text;
  for (std::uint32_t p = 1; p <= 10; ++p) short_inside.push_back(word("Quarterly Journal of Examples", 100, 770, p));
  const std::vector<Case> cases = {
      {"ten pages", left_right_header(10), true},
      {"heights within 3 points", left_right_header(10, 2.9f), true},
      {"heights 3 points apart", left_right_header(10, 3.0f), false},
      {"three pages of ten", few, false},
      {"every page of a three-page document", few, true, 3},
      {"both pages of a two-page document", left_right_header(2), true, 2},
      {"two pages of a three-page document", two_of_three, false, 3},
      {"a one-page document", left_right_header(1), false, 1},
      {"no page number in the row, on every page", no_numbers, true},
      {"no page number in the row, on nine pages of ten", no_numbers_on_nine, true},
      {"no page number in the row, on eight pages of ten", no_numbers_on_eight, false},
      {"a row of three runs with no number", header_cells, false},
      {"a short text at the top edge of every page", short_text, true},
      {"a short text on nine pages of ten", short_on_nine, false},
      {"a short text under another margin row", short_inside, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mask = page_number_mask(c.items, c.page_count);
    for (std::size_t i = 0; i + 2 < c.items.size() && c.items[i + 2].y == 400; i += 3) {
      // Only the first page's row keeps the running words.
      const bool running = c.items[i].text == c.items[0].text;
      EXPECT_EQ(mask[i], c.header_goes && running && c.items[i].page > 1) << "page " << c.items[i].page;
      EXPECT_FALSE(mask[i + 2]) << "body text";
    }
  }
}

TEST(PageNumberStripping, AlternatingHeadsGoOnEveryPage) {
  // The book's title heads the even pages, the chapter's the odd ones; a
  // head missing from one of three pages of its parity is no running head.
  struct Case {
    const char* name;
    std::uint32_t pages;
    std::uint32_t odd_head_missing_on;  // 0: on every odd page
    bool heads_go;
  };
  const Case cases[] = {
      {"six pages", 6, 0, true},
      {"four pages, two of each", 4, 0, true},
      {"nine pages, one odd page without its head", 9, 5, true},
      {"six pages, one of three odd pages without its head", 6, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> items;
    for (std::uint32_t p = 1; p <= c.pages; ++p) {
      const bool odd = p % 2 == 1;
      if (!odd || p != c.odd_head_missing_on)
        items.push_back(word(odd ? "Presentation of Findings" : "Healthy Students Healthy Lives", 100, 750, p));
      items.push_back(word("Body text of page " + std::to_string(p) + " goes here", 60, 500, p));
    }
    const auto mask = page_number_mask(items, c.pages);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const bool head = items[i].y == 750;
      const bool even_head = head && items[i].page % 2 == 0;
      EXPECT_EQ(mask[i], head && (c.heads_go || even_head)) << items[i].text << " on page " << items[i].page;
    }
  }
}

}  // namespace
}  // namespace folioscan::layout

namespace folioscan::layout {
namespace {

// A page of twenty 10-point body lines 12 points apart under a 16-point
// title of its own, with a head row `gap` points above the title.
struct HeadPage {
  std::string head = "Quarterly Letters of Examples";
  float size = 8;
  bool italic = true, bold = false;
  float y = 770;
  float gap = 40;
  bool number = false;  // a page number at the head row's right
  std::size_t body_lines = 20;
};

std::vector<common::TextItem> head_page(const HeadPage& h, std::uint32_t page = 1) {
  std::vector<common::TextItem> items;
  common::TextItem head = word(h.head, 100, h.y, page, h.size);
  head.italic = h.italic;
  head.bold = h.bold;
  items.push_back(head);
  if (h.number) items.push_back(word(std::to_string(page), 500, h.y, page, h.size));
  const float title = h.y - h.gap;
  items.push_back(word("A Title of Part " + std::to_string(page), 150, title, page, 16));
  testing::add_column(items, 100, title - 30, h.body_lines, 12, "body", page);
  return items;
}

std::vector<std::string> kept_texts(std::vector<common::TextItem> items, std::uint32_t page_count) {
  std::vector<std::string> out;
  for (const auto& it : group_page_items(std::move(items), page_count).items) out.push_back(it.text);
  return out;
}

TEST(PageNumberStripping, AHeadGoesByItsSetting) {
  HeadPage body_size;
  body_size.size = 10;
  body_size.italic = false;
  HeadPage italic_body_size;
  italic_body_size.size = 10.1f;  // the body's size as another rounding prints it
  HeadPage close;
  close.gap = 20;
  HeadPage bold;
  bold.bold = true;
  HeadPage figure;
  figure.head = "3rd Letters of Examples";
  HeadPage lower;
  lower.head = "a letters of examples";
  HeadPage inside;
  inside.y = 715;
  HeadPage few;
  few.body_lines = 6;
  HeadPage numbered;
  numbered.number = true;
  HeadPage long_head;
  long_head.head = std::string(95, 'x');
  const struct {
    const char* name;
    HeadPage page;
    std::size_t kept;  // pages that keep the head
    std::uint32_t pages = 1;
  } cases[] = {
      {"small italic print over the title", {}, 0},
      {"in the body's size and face", body_size, 1},
      {"italic in the body's size over an upright body", italic_body_size, 0},
      {"a line's gap above the title", close, 1},
      {"bold", bold, 1},
      {"led by a figure", figure, 1},
      {"led by a lone lower-case letter", lower, 1},
      {"below the margin band", inside, 1},
      {"on a page of few rows", few, 1},
      {"with the page number at its right", numbered, 0},
      {"too long for a head", long_head, 1},
      {"on both pages of two", {}, 0, 2},
      // Longer documents: a running row, on its first page too where it is
      // set as a head there.
      {"a running row set as a head", {}, 0, 3},
      {"a running row close above the title", close, 0, 3},
      {"a running row in the body's face", body_size, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> items;
    for (std::uint32_t p = 1; p <= c.pages; ++p)
      for (auto& it : head_page(c.page, p)) items.push_back(std::move(it));
    const auto kept = kept_texts(items, c.pages);
    const auto heads = std::count(kept.begin(), kept.end(), c.page.head);
    EXPECT_EQ(static_cast<std::size_t>(heads), c.kept);
    EXPECT_NE(std::find(kept.begin(), kept.end(), "A Title of Part 1"), kept.end());
    EXPECT_EQ(kept.size() - static_cast<std::size_t>(heads), c.pages * (c.page.body_lines + 1));
  }
}

}  // namespace
}  // namespace folioscan::layout
