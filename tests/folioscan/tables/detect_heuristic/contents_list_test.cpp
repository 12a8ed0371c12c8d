// Contents lists: the page-number reading, the entry test of one line, and
// the reading of a whole region with each of its rejections.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/detect_heuristic/contents_list.h"
#include "folioscan/tables/log_capture.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_heuristic {
namespace {

using common::TextItem;
using folioscan::testing::test_item;

// Width given to each byte of a text in Region, so "12" is 10 wide and, ending at 500, starts at
// 490.
constexpr float kCharWidth = 5.0f;
constexpr float kRightEdge = 500.0f;

// One text line whose items all sit at y 700; only position, width, size and rise vary. It owns
// the items that indexed() points into.
struct Line {
  std::vector<TextItem> items;
  // Returns a reference to allow chaining. A chain begun on a temporary Line must be copied within
  // the same statement, as the case tables do, because the temporary ends with it.
  Line& add(const std::string& text, float x, float width, float size = 10, float rise = 0) {
    TextItem it = test_item(text, x, 700, width, size);
    it.rise = rise;
    items.push_back(it);
    return *this;
  }
  // Pairs each item with its position in items. The pointers hold only while this Line lives and
  // items does not grow, so call it after the last add.
  std::vector<IndexedItem> indexed() const {
    std::vector<IndexedItem> out;
    for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
    return out;
  }
};

TEST(ContentsListTest, PageNumbers) {
  // Blanks around the number are dropped and roman numerals count in either case, so xiv is 10 + 4
  // = 14, but a malformed iiii is refused. Digits stop at four: 9999 is read and 12345 is not.
  // Zero is a value, distinct from no value.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"12", 12},          {" 7 ", 7},           {"0", 0},    {"9999", 9999}, {"12345", std::nullopt},
      {"xiv", 14},         {" IV ", 4},          {"iiii", std::nullopt},      {"", std::nullopt},
      {"12a", std::nullopt}, {"Contents", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_page_number(text), want) << text;
}

// Most cases change one thing about a plain title at x 72 with a page number at x 300, so a
// failure points to one condition of contents_entry_edge: size, rise, overlap, gaps or the words
// of the label.
TEST(ContentsListTest, EntryEdgeOfOneLine) {
  struct Case {
    const char* name;
    Line line;
    bool is_entry;
    std::optional<float> page_right;  // checked when given
  };
  std::vector<Case> cases;
  // Leaving out right means the page edge is not compared for that case. Where it is given, it is
  // the page item's x plus its width, for example 500 + 10 = 510.
  const auto add = [&](const char* name, Line line, bool is_entry, std::optional<float> right = std::nullopt) {
    cases.push_back({name, std::move(line), is_entry, right});
  };
  add("title, leader, page", Line().add("Introduction", 72, 60).add(".....", 140, 350).add("12", 500, 10), true, 510);
  add("a raised page number leaves the leader as the page item",
      Line().add("Introduction", 72, 60).add(".....", 140, 350).add("12", 500, 10, 10, 3), false);
  // The label ends at 72 + 348 = 420, well past the page number's start at 300.
  add("a label reaching past the page number", Line().add("Some title", 72, 348).add("7", 300, 5), false);
  // Here the label ends at 72 + 228.5 = 300.5, half a unit over the page number's start, and that
  // small overlap is tolerated.
  add("a label ending just over the page number", Line().add("Some title", 72, 228.5f).add("7", 300, 5), true, 305);
  add("a page number in small print", Line().add("Some title", 72, 60).add("7", 300, 5, 6), false);
  add("a section number is taken off", Line().add("1.2.3 Scope", 72, 60).add("4", 300, 5), true);
  add("four digits stay, letters still win", Line().add("1234 Scope", 72, 60).add("4", 300, 5), true);
  // Letters are what make a title: "1234 Scope" above passes because of its word, while digits
  // alone fail even when there are two groups of them.
  add("years are no title", Line().add("2021 2022", 72, 60).add("4", 300, 5), false);
  add("a lone number is no title", Line().add("12.", 72, 20).add("4", 300, 5), false);
  add("no page number", Line().add("Some title", 72, 60).add("Other", 300, 25), false, std::nullopt);
  // The mark still carries the page item's right edge, 300 + 5 = 305, although the line is no
  // entry. Readers of page_right must therefore look at is_entry first.
  add("no label at all", Line().add("4", 300, 5), false, 305);
  // The section number ends at 77 and the title starts at 117, a gap of 40. It is allowed because
  // a short first item stands before it.
  add("one wide gap after a section number", Line().add("1", 72, 5).add("Overview", 117, 40).add("4", 300, 5), true);
  // The gap is again 40, from 117 to 157, but the item before it is a long one, so the line is
  // refused.
  add("one wide gap after a long first item",
      Line().add("Chapter 1", 72, 45).add("Overview", 157, 40).add("4", 300, 5), false);
  // Gaps of 40 (77 to 117) and 33 (137 to 170): the allowance after a section number covers one
  // wide gap, not two.
  add("two wide gaps", Line().add("1", 72, 5).add("Over", 117, 20).add("view", 170, 20).add("4", 300, 5), false);
  // The gap of 37, from 113 to 150, comes after the second item, so the allowance for the start of
  // the line does not apply.
  add("one wide gap later in the line",
      Line().add("Over", 72, 20).add("view", 93, 20).add("again", 150, 25).add("4", 300, 5), false);
  add("a raised mark takes no part in the label",
      Line().add("Some title", 72, 60).add("7", 300, 5).add("a", 310, 5, 6, 3), true);
  add("empty line", Line(), false);
  for (const auto& c : cases) {
    const ContentsRowMark m = contents_entry_edge(c.line.indexed());
    EXPECT_EQ(m.is_entry, c.is_entry) << c.name;
    if (c.page_right) {
      EXPECT_FLOAT_EQ(m.page_right, *c.page_right) << c.name;
    }
  }
}

TEST(ContentsListTest, EntryCollections) {
  // The middle mark has an edge but is no entry, so its 123 must not reach the result; the other
  // edges keep their line order.
  const std::vector<ContentsRowMark> marks{{true, 510}, {false, 123}, {true, 508}};
  EXPECT_EQ(entry_page_rights(marks), (std::vector<float>{510, 508}));
  // These lines are named variables because the indexed items below keep pointers into them across
  // statements.
  Line a, b, c;
  a.add("Scope", 72, 25).add("3", 300, 5);
  b.add("Terms", 72, 25).add("9", 300, 5);
  c.add("Design", 72, 25).add("y", 300, 5);  // an entry by its mark, but no page value
  const std::vector<std::vector<IndexedItem>> lines{a.indexed(), b.indexed(), c.indexed()};
  // Marks and lines are matched by position. The 9 is dropped because its mark is false, and "y"
  // because it has no page value, which leaves 3. The result can thus be shorter than the number
  // of entries.
  EXPECT_EQ(entry_page_numbers(lines, {{true, 0}, {false, 0}, {true, 0}}), (std::vector<std::uint32_t>{3}));
}

TEST(ContentsListTest, LineChecks) {
  struct Case {
    const char* name;
    Line line;
    // What row_pattern_check and last_unshifted_item_text_check should return for the same line;
    // an empty optional means that no number was found.
    std::optional<std::uint32_t> pattern, last;
  };
  std::vector<Case> cases;
  // The two checks read different numbers from one line: the 4 between two words of the label, and
  // the 7 of the last item.
  cases.push_back({"a page and a capitalised word inside", Line().add("Scope 4 Terms", 72, 60).add("7", 300, 5), 4, 7});
  cases.push_back({"a lower-case word after the number", Line().add("Scope 4 terms", 72, 60).add("7", 300, 5),
                   std::nullopt, 7});
  // The last item is read as a whole, so "4 Scope Terms" gives no page value either, although it
  // begins with a number.
  cases.push_back({"the first word is not looked at", Line().add("4 Scope Terms", 72, 60), std::nullopt, std::nullopt});
  cases.push_back({"five digits are no page", Line().add("Scope 12345 Terms", 72, 80), std::nullopt, std::nullopt});
  cases.push_back({"two words", Line().add("Scope", 72, 25).add("4", 300, 5), std::nullopt, 4});
  cases.push_back({"the last baseline item gives the page",
                   Line().add("Scope", 72, 25).add("4", 300, 5).add("5", 310, 5, 6, 3), std::nullopt, 4});
  for (const auto& c : cases) {
    EXPECT_EQ(row_pattern_check(c.line.indexed()), c.pattern) << c.name;
    EXPECT_EQ(last_unshifted_item_text_check(c.line.indexed()), c.last) << c.name;
  }
}

// A region of lines 16 apart from y 700 down: a line is either a title at
// x 72 with a page number that ends at the right edge, or one item alone.
struct Region {
  std::vector<TextItem> items;
  // Baseline of the next line. Code that pushes items directly has to lower it by 16 itself, or
  // the next line lands on the same baseline.
  float y = 700;
  // Adds two items, title first and then page, so a region of entries alone has its titles at even
  // indices. The page is right-aligned: its start moves with its length, and its end stays at
  // right.
  Region& entry(const std::string& title, const std::string& page, float right = kRightEdge) {
    items.push_back(test_item(title, 72, y, kCharWidth * static_cast<float>(title.size())));
    const float w = kCharWidth * static_cast<float>(page.size());
    items.push_back(test_item(page, right - w, y, w));
    y -= 16;
    return *this;
  }
  Region& text(const std::string& t, float x = 72) {
    items.push_back(test_item(t, x, y, kCharWidth * static_cast<float>(t.size())));
    y -= 16;
    return *this;
  }
  // Points into items, so any line added afterwards may move them and leave the pointers dangling.
  // Build the region first, then index it.
  std::vector<IndexedItem> indexed() const {
    std::vector<IndexedItem> out;
    for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
    return out;
  }
};

// Follows one accepted region through every field of the result. The column check shows that with
// an even count the median is the upper middle value: 495, not the mean 492.5.
TEST(ContentsListTest, ReadsAListUnderAHeading) {
  Region r;
  r.text("Contents")
      .entry("1. Introduction", "3")
      .entry("2. Methods and data", "7")
      .entry("3. Results", "12")
      .entry("4. Outlook", "20");
  // The capture has to exist before the reading starts, or the message counted at the end would be
  // missed.
  testing::LogCapture log(tables::log::detect_heuristic());
  const auto t = read_contents_list(r.indexed());
  // ASSERT rather than EXPECT, because the lines below dereference t.
  ASSERT_TRUE(t.has_value());
  EXPECT_TRUE(t->is_contents_table);
  EXPECT_EQ(t->cells, (CellGrid{{"1. Introduction", "3"}, {"2. Methods and data", "7"}, {"3. Results", "12"},
                                {"4. Outlook", "20"}}));
  // Baselines of the entries only: the heading at 700 is left out, and its item, index 0, is
  // missing from the item indices for the same reason.
  EXPECT_EQ(t->rows, (std::vector<float>{684, 668, 652, 636}));
  // The label start, and the median page-number start (490, 490, 495, 495).
  EXPECT_EQ(t->columns, (std::vector<float>{72, 495}));
  EXPECT_EQ(t->item_indices, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(log.count("contents list detected: 4 rows, 4 numbered"), 1u);
}

// Each region is meant to get past the earlier conditions and fail on one, and the exact message
// proves which one stopped it. A check that moves ahead of another can change the message while
// the result stays empty.
TEST(ContentsListTest, Rejections) {
  struct Case {
    const char* name;
    Region region;
    const char* message;  // nullptr: a silent stop
  };
  std::vector<Case> cases;
  const auto add = [&](const char* name, Region r, const char* message) { cases.push_back({name, r, message}); };
  // With three lines the reading stops before it logs anything. The other cases have at least four
  // lines.
  add("three rows only", Region().entry("1. Scope", "3").entry("2. Terms", "7").entry("3. Design", "9"), nullptr);
  add("years", Region()
                   .entry("1998 Annual report", "3")
                   .entry("1999 Annual report", "7")
                   .entry("2000 Annual report", "12")
                   .entry("2001 Annual report", "20"),
      "  contents list rejected: 4 of 4 entries start with a year");
  // Every title has a number followed by a capitalised word, such as "Scope 4 Terms", the form for
  // which row_pattern_check returns a number.
  add("a second column of entries", Region()
                                        .entry("Scope 4 Terms", "7")
                                        .entry("Design 9 Tests", "11")
                                        .entry("Data 15 Code", "18")
                                        .entry("Notes 20 Index", "24"),
      "  contents list rejected: 4 rows hold a second column's entry");
  // The extra line brings the region to four lines, past the silent stop. The message still says 3
  // rows, so the line after the last entry is not counted.
  add("too few entries", Region().entry("1. Scope", "3").entry("2. Terms", "7").entry("3. Design", "9").text("Index"),
      "  contents list rejected: 3 numbered rows of 3");
  // Four entries and seven notes make eleven lines. Entries stand first and last, so no line falls
  // outside the counted span, and the share is 4 / 11, about 0.36.
  add("entries too sparse", Region()
                                .entry("1. Scope", "3")
                                .text("note")
                                .entry("2. Terms", "7")
                                .text("note")
                                .text("note")
                                .entry("3. Design", "9")
                                .text("note")
                                .text("note")
                                .text("note")
                                .text("note")
                                .entry("4. Tests", "12"),
      "  contents list rejected: 4 numbered rows of 11");
  // The pages run 12, 9, 7, 4 down the region, while the message lists them sorted, so the list in
  // the log does not show the order that caused the refusal.
  add("falling page values",
      Region().entry("1. Scope", "12").entry("2. Terms", "9").entry("3. Design", "7").entry("4. Tests", "4"),
      "  contents list rejected: page values [4, 7, 9, 12] do not run through a document");
  // The values never fall, but 3, 3, 7, 7 holds just two different pages, and the message lists
  // each once.
  add("two page values", Region().entry("1. Scope", "3").entry("2. Terms", "3").entry("3. Design", "7").entry("4. Tests", "7"),
      "  contents list rejected: page values [3, 7] do not run through a document");
  // The page numbers end at 500, 500, 560 and 440, so only two share an edge. Their values rise
  // from 3 to 12, which keeps the page value check out of the way.
  add("no shared right edge", Region()
                                  .entry("1. Scope", "3")
                                  .entry("2. Terms", "7")
                                  .entry("3. Design", "9", 560)
                                  .entry("4. Tests", "12", 440),
      "  contents list rejected: 2 of 4 page numbers on the shared edge");
  // The header starts at 420 and is 17 * 5 = 85 wide, so it reaches 505 and covers the page
  // numbers at 495 to 500. The same five entries are accepted when no header stands over that
  // column.
  add("a dense run under a header over the page column", Region()
                                                            .text("Table of contents", 420)
                                                            .entry("1. Scope of work", "1")
                                                            .entry("2. Terms of use", "2")
                                                            .entry("3. Design notes", "3")
                                                            .entry("4. Test plan", "4")
                                                            .entry("5. Notes on data", "5"),
      "  contents list rejected: dense run [1, 2, 3, 4, 5] under a header row");
  // Pages 3, 7, 12, 20 are those of the accepted list above; only the unnumbered one-word titles
  // differ, so the refusal comes from the classification at the end.
  add("titles that do not read as contents",
      Region().entry("Introduction", "3").entry("Methods", "7").entry("Results", "12").entry("Outlook", "20"),
      "  contents list rejected: 4 rows do not classify as a contents table");
  for (const auto& c : cases) {
    // A fresh capture for each case, so the counts cover this reading alone.
    testing::LogCapture log(tables::log::detect_heuristic());
    EXPECT_FALSE(read_contents_list(c.region.indexed()).has_value()) << c.name;
    if (c.message) {
      EXPECT_EQ(log.count(c.message), 1u) << c.name;
    } else {
      // A silent stop has to leave the log empty, not merely lack one particular message.
      EXPECT_EQ(log.size(), 0u) << c.name;
    }
  }
}

TEST(ContentsListTest, ShortContentsWithLeadersNamesAPageOrTwo) {
  // Sections without leaders, a subsection led by dots shown one by one:
  // the page values name two pages only, and the leaders are the evidence.
  // Without a leader, or with a page value going back, the same lines are
  // no contents list.
  struct Case {
    const char* name;
    bool leader;
    // One digit for each title, in order. The loop below reads four characters, so a shorter
    // string would be overrun.
    const char* pages;
    bool contents;
  };
  const Case cases[] = {
      {"led, two pages", true, "2223", true},
      {"led, one page", true, "2222", true},
      {"no leader", false, "2223", false},
      {"led, a page going back", true, "2232", false},
  };
  const char* titles[] = {"Concentration Subsequent System", "Mechanical Grain", "Where", "Effort"};
  for (const auto& c : cases) {
    Region r;
    r.text("Contents");
    for (int i = 0; i < 4; ++i) {
      const std::string title = titles[i];
      r.items.push_back(test_item(title, 72, r.y, kCharWidth * static_cast<float>(title.size())));
      // Only the last line gets a leader: forty single dots from x 110, 7.2 apart, the last at 110
      // + 39 * 7.2 = 390.8. They fall between "Effort", which ends at 102, and the page number at
      // 495.
      if (c.leader && i == 3)
        for (int d = 0; d < 40; ++d) r.items.push_back(test_item(".", 110 + 7.2f * static_cast<float>(d), r.y, 2.6f));
      r.items.push_back(test_item(std::string(1, c.pages[i]), kRightEdge - kCharWidth, r.y, kCharWidth));
      // The items were pushed without Region::entry, so the step to the next line is made here.
      r.y -= 16;
    }
    const auto t = read_contents_list(r.indexed());
    EXPECT_EQ(t.has_value(), c.contents) << c.name;
    // Refused cases have no table to look into.
    if (!t) continue;
    EXPECT_TRUE(t->is_contents_table) << c.name;
    // The forty dots must show up in neither cell of the led row.
    EXPECT_EQ(t->cells.back(), (std::vector<std::string>{"Effort", std::string(1, c.pages[3])})) << c.name;
  }
}

TEST(ContentsListTest, DenseRunsPassWithoutAHeaderOverThePages) {
  // The header "Contents" at x 72 ends at 112, far left of the page column, so unlike the header
  // in the rejection case it does not turn the run 1 to 5 into a refusal.
  for (const char* header : {"", "Contents"}) {
    Region r;
    if (*header) r.text(header);
    r.entry("1. Scope of work", "1")
        .entry("2. Terms of use", "2")
        .entry("3. Design notes", "3")
        .entry("4. Test plan", "4")
        .entry("5. Notes on data", "5");
    const auto t = read_contents_list(r.indexed());
    ASSERT_TRUE(t.has_value()) << header;
    EXPECT_EQ(t->cells.size(), 5u);
    EXPECT_EQ(t->cells[4], (std::vector<std::string>{"5. Notes on data", "5"}));
  }
}

TEST(ContentsListTest, EntryTextLosesItsLeader) {
  struct Case {
    const char* name;
    // A label may consist of several items, which lets a leader arrive either inside the title's
    // text or as an item of its own.
    std::vector<std::pair<std::string, float>> label;  // texts and their x
    std::string want;
  };
  // Three dots are the least that counts as a leader: two stay in the title, while three spaced
  // dots or one ellipsis character are cut. The blanks before the leader go with it.
  const std::vector<Case> cases = {
      {"twelve dots", {{"1. Introduction............", 72}}, "1. Introduction"},
      {"two dots stay", {{"1. Introduction..", 72}}, "1. Introduction.."},
      {"a leader item of its own", {{"1. Introduction", 72}, {". . . . . . .", 160}}, "1. Introduction"},
      {"an ellipsis counts three", {{"1. Introduction \u2026", 72}}, "1. Introduction"},
      {"spaced dots after the title", {{"1. Introduction . . .", 72}}, "1. Introduction"},
  };
  for (const auto& c : cases) {
    Region r;
    // Width follows the byte count, so the ellipsis, three bytes in UTF-8, is 15 wide here.
    for (const auto& [text, x] : c.label)
      r.items.push_back(test_item(text, x, r.y, kCharWidth * static_cast<float>(text.size())));
    r.items.push_back(test_item("3", kRightEdge - kCharWidth, r.y, kCharWidth));
    r.y -= 16;
    // Three more entries bring the list to four, since a region of three is refused whatever its
    // titles say.
    r.entry("2. Methods and data", "7").entry("3. Results", "12").entry("4. Outlook", "20");
    const auto t = read_contents_list(r.indexed());
    ASSERT_TRUE(t.has_value()) << c.name;
    EXPECT_EQ(t->cells[0][0], c.want) << c.name;
  }
}

TEST(ContentsListTest, HostileRegionsEndCleanly) {
  // Coordinates that are not numbers or overflow, ill-formed UTF-8, raised
  // and lowered items: every reading ends, and a table it returns indexes
  // only the region's items, each once.
  std::mt19937 rng(11);
  // Two values near the float limit overflow when added: 3e38 + 3e38 is infinity. NaN compares
  // false with everything, itself included, which upsets sorting and range tests that do not
  // expect it.
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e38f,
                       3e38f, 0.0f};
  // The ill-formed texts hold bytes that never occur in UTF-8 (ff, fe), a three-byte sequence cut
  // after two bytes, and a lead byte at the very end of the string, where a decoder could run past
  // the end.
  const std::string texts[] = {"1. Scope of work", "12", "\xff\xfe 3", "\xe2\x80", "xiv", ". . . .",
                               "1.2 Terms \xc3", "\xe2\x80\xa6", "2021 Report", "Index ... 4"};
  for (int round = 0; round < 200; ++round) {
    std::vector<TextItem> items;
    // Between 4 and 43 items, spread over at most twelve regular baselines from 700 down to 524,
    // so lines often hold several items that may overlap.
    const int n = 4 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      // The draws are arguments of one call, and their order of evaluation is left to the
      // compiler. The same seed can therefore build other regions under another compiler, so
      // replay a failing round with the same one.
      TextItem it = test_item(texts[rng() % std::size(texts)], static_cast<float>(rng() % 500),
                              700.0f - 16.0f * static_cast<float>(rng() % 12), static_cast<float>(rng() % 80));
      // Each coordinate is replaced on its own draw, about one time in nine, so most items stay
      // ordinary and the odd ones meet valid neighbours.
      if (rng() % 9 == 0) it.x = odd[rng() % std::size(odd)];
      if (rng() % 9 == 0) it.y = odd[rng() % std::size(odd)];
      if (rng() % 9 == 0) it.width = odd[rng() % std::size(odd)];
      if (rng() % 7 == 0) it.rise = rng() % 2 ? 3.0f : odd[rng() % std::size(odd)];
      items.push_back(it);
    }
    // Indexed only once items is complete, because push_back can move the elements and invalidate
    // pointers taken earlier.
    std::vector<IndexedItem> region;
    for (std::size_t i = 0; i < items.size(); ++i) region.emplace_back(i, &items[i]);
    // Finding no list is a valid outcome for such input, so only a returned table is examined.
    if (const auto t = read_contents_list(region)) {
      std::vector<std::size_t> seen = t->item_indices;
      std::sort(seen.begin(), seen.end());
      // After sorting, equal indices stand side by side, so one pass over neighbours finds any
      // item used twice.
      EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end()) << round;
      // The last index is the largest after sorting, and the indices are unsigned, so this one
      // comparison bounds them all.
      EXPECT_TRUE(seen.empty() || seen.back() < items.size()) << round;
      EXPECT_EQ(t->cells.size(), t->rows.size()) << round;
    }
  }
}

}  // namespace
}  // namespace folioscan::tables::detect_heuristic
