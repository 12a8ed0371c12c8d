// Cell strings from items, with raised and lowered runs as markup.
#include "folioscan/tables/cell_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "folioscan/tables/detected_table.h"
#include "folioscan/tables/row_routines.h"

namespace folioscan::tables::cell_text {
namespace {

// Tests for building a cell's string from positioned items, reading its script markup back, and
// the small row and table helpers around it. Items are given an explicit x, width, size and rise,
// because the gap, the vertical offset and the rise between neighbours decide whether they join,
// take a space or become markup. The markup splitter is checked on fixed strings and then against
// a plain reference splitter on generated tag mixtures. Other tests pin boundary answers: blank or
// missing input, byte lengths, and the order of rows with equal keys.
common::TextItem item(std::string text, float x, float y, float width, float size = 10, float rise = 0) {
  common::TextItem it;
  it.text = std::move(text);
  it.x = x, it.y = y, it.width = width, it.height = size;
  it.font_size = size;
  it.rise = rise;
  it.page = 1;
  return it;
}

// Passes pointers in the order given, without sorting by position, so each case must list its
// items in reading order.
std::string join(const std::vector<common::TextItem>& items) {
  std::vector<const common::TextItem*> refs;
  for (const auto& it : items) refs.push_back(&it);
  return join_items_text(refs);
}

TEST(CellTextTest, JoinDecidesSeparators) {
  // Read each pair by the gap between the first item's end and the second's x. "Total" ends at 25
  // and "amount" starts at 30, so a space goes in; "ns" starts 0.5 after its neighbour ends and
  // joins. The two "big"/"small" cases differ only in y: an offset of 2 joins them, an offset of 1
  // leaves a space.
  struct Case {
    std::vector<common::TextItem> items;
    std::string expected;
  } cases[] = {
      {{item("Total", 0, 0, 25), item("amount", 30, 0, 30)}, "Total amount"},
      {{item("pre-", 0, 0, 20), item("fix", 20, 0, 15)}, "pre-fix"},
      {{item("(", 0, 0, 3), item("a", 3, 0, 5)}, "(a"},
      {{item("a", 0, 0, 5), item(")", 5, 0, 3)}, "a)"},
      {{item("big", 0, 0, 15, 10), item("small", 16, 2, 15, 8)}, "bigsmall"},
      {{item("big", 0, 0, 15, 10), item("small", 16, 1, 15, 8)}, "big small"},
      {{item("1", 0, 5, 4, 6, 3), item("2", 0, 0, 4, 6, -2)}, "<sup>1</sup>/<sub>2</sub>"},
      {{item("x", 0, 0, 6), item("2", 6, 3, 4, 6, 3)}, "x<sup>2</sup>"},
      {{item("  ", 0, 0, 6), item("word", 10, 0, 20)}, "word"},
      // Pieces of one word, as a run cut where its positioning changes.
      {{item("C", 0, 0, 6), item("ount millio", 6, 0, 44), item("ns", 50.5f, 0, 9)}, "Count millions"},
      // A kerned pair overlaps: "T" and "otal" by 0.06 of the size, not by 0.2.
      {{item("T", 0, 0, 5.4f, 8.1f), item("otal millions", 4.8f, 0, 50, 8.1f)}, "Total millions"},
      {{item("T", 0, 0, 5.4f, 8.1f), item("otal", 3.8f, 0, 20, 8.1f)}, "T otal"},
      {{item("C", 0, 0, 6), item(" next", 6, 0, 20)}, "C next"},
      {{item("C", 0, 0, 6), item("on", 6, 0.8f, 10)}, "C on"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.items), c.expected);
}

TEST(CellTextTest, PushItemText) {
  std::string cell;
  const common::TextItem* prev = nullptr;
  const auto a = item("one", 0, 0, 15), blank = item("   ", 20, 0, 5), b = item("two", 30, 0, 15);
  // With an empty cell and no previous item, the text goes in without a separator.
  push_item_text(cell, prev, a, a.text);
  EXPECT_EQ(cell, "one");
  push_item_text(cell, prev, blank, blank.text);
  // The first push set prev to a, and the blank item must not replace it, or the next gap would be
  // measured from a blank.
  EXPECT_EQ(prev, &a);
  std::string other = "kept";
  const common::TextItem* none = nullptr;
  push_item_text(other, none, b, b.text);
  // A cell that already has text gets a space even when there is no previous item to measure from.
  EXPECT_EQ(other, "kept two");
}

TEST(CellTextTest, SplitAndStripScriptMarkup) {
  // Writes the segments as one string, S for script and P for plain, so that an empty segment or a
  // split between two plain ones stays visible.
  auto kinds = [](std::string_view s) {
    std::string out;
    for (const auto& seg : split_script_segments(s)) out += (seg.script ? "S:" : "P:") + std::string(seg.text) + ";";
    return out;
  };
  EXPECT_EQ(kinds("a<sup>1</sup>b"), "P:a;S:1;P:b;");
  EXPECT_EQ(kinds("<sub>x</sub>"), "S:x;");
  // An opening tag without its close is dropped, yet it still ends the plain segment before it, so
  // "a" and "b" are not merged. A closing tag without an opening one, two lines below, stays as
  // text.
  EXPECT_EQ(kinds("a<sup>b"), "P:a;P:b;");
  EXPECT_EQ(kinds("<sup></sup>"), "S:;");
  EXPECT_EQ(kinds("a</sup>"), "P:a</sup>;");
  EXPECT_EQ(strip_script_markup("x<sup>2</sup>"), "x2");
  EXPECT_EQ(strip_script_markup("plain"), "plain");
}

// The splitting rules read plainly: search the whole remaining text for each
// tag every time. The splitter must give the same segments.
std::vector<ScriptSegment> reference_split(std::string_view rest) {
  std::vector<ScriptSegment> out;
  while (!rest.empty()) {
    const auto sup = rest.find("<sup>"), sub = rest.find("<sub>");
    if (sup == std::string_view::npos && sub == std::string_view::npos) {
      out.push_back({false, rest});
      break;
    }
    // The earlier tag wins. The npos tests cover text where only one kind is left: with "<sub>"
    // alone, sup is npos and this is false.
    const bool is_sup = sub == std::string_view::npos || (sup != std::string_view::npos && sup < sub);
    const std::size_t at = is_sup ? sup : sub;
    if (at > 0) out.push_back({false, rest.substr(0, at)});
    // Both opening tags are 5 characters long and both closing tags 6, so one offset serves either
    // kind.
    rest = rest.substr(at + 5);
    const auto close = rest.find(is_sup ? "</sup>" : "</sub>");
    // The tag is already cut off, so the loop goes on with the text after it and still ends, as
    // the rest gets shorter each time. "a<sup>b<sub>c</sub>" gives plain "a", plain "b", script
    // "c".
    if (close == std::string_view::npos) continue;
    // Only the matching close ends a script, so a tag of the other kind inside it stays as text:
    // "<sup><sub>x</sup>" gives the script "<sub>x".
    out.push_back({true, rest.substr(0, close)});
    rest = rest.substr(close + 6);
  }
  return out;
}

bool same_segments(const std::vector<ScriptSegment>& a, const std::vector<ScriptSegment>& b) {
  // The sizes must agree before the loop, which indexes b by a's length.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].script != b[i].script || a[i].text != b[i].text) return false;
  return true;
}

TEST(CellTextTest, SplitMatchesThePlainRulesOnMixedTags) {
  // The pieces "<" and "sup>" form a whole opening tag when they land side by side, and stay plain
  // text otherwise.
  const char* pieces[] = {"<sup>", "</sup>", "<sub>", "</sub>", "a", "<", "sup>", "b "};
  // The fixed start makes every run try the same texts, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Lengths run from 0 to 12 pieces, so empty text is tried too.
    const int n = round % 13;
    for (int k = 0; k < n; ++k) {
      state = state * 1103515245u + 12345u;
      // Takes the higher bits of the state, since the low bits of such a generator repeat after a
      // short cycle.
      text += pieces[(state >> 16) % std::size(pieces)];
    }
    ASSERT_TRUE(same_segments(split_script_segments(text), reference_split(text))) << text;
  }
}

TEST(CellTextTest, SplitOfManyUnmatchedTags) {
  // Every <sup> lacks its closing tag, so each is dropped and the letter after
  // it stays plain; the one <sub> at the end closes.
  std::string text;
  // The text is about 300,000 characters. Searching to its end for the missing close after each
  // tag would read some 7.5 billion characters, so the splitter has to avoid repeating that
  // search.
  constexpr std::size_t kTags = 50000;
  for (std::size_t i = 0; i < kTags; ++i) text += "<sup>y";
  text += "<sub>x</sub>";
  const auto segs = split_script_segments(text);
  ASSERT_EQ(segs.size(), kTags + 1);
  EXPECT_TRUE(std::all_of(segs.begin(), segs.end() - 1, [](const auto& s) { return !s.script && s.text == "y"; }));
  EXPECT_TRUE(segs.back().script);
  EXPECT_EQ(segs.back().text, "x");
  std::string storage;
  EXPECT_EQ(strip_script_markup(text, storage), std::string(kTags, 'y') + "x");
}

TEST(CellTextTest, StripWithoutMarkupIsTheInputItself) {
  const std::string plain = "no tags </sup> here";
  std::string storage;
  const auto view = strip_script_markup(plain, storage);
  // Equal data pointers show that nothing was copied: the view points into plain and is valid only
  // as long as plain is. A lone closing tag is not markup and does not force a copy.
  EXPECT_EQ(view.data(), plain.data());
  EXPECT_TRUE(storage.empty());
  EXPECT_EQ(strip_script_markup("H<sub>2</sub>O", storage), "H2O");
}

TEST(CellTextTest, NoteMarkers) {
  // Digits, note symbols, bracketed numbers, comma lists and superscript digits pass; a letter,
  // even after a digit, or blank text does not.
  for (const char* yes : {"1", "*", "†", "(2)", "1, 3", "[4]", "²"}) EXPECT_TRUE(is_note_marker(yes)) << yes;
  for (const char* no : {"a", "1a", "", "   "}) EXPECT_FALSE(is_note_marker(no)) << no;
}

TEST(CellTextTest, ClosingPunctuation) {
  for (char32_t c : {U'!', U')', U',', U'.', U':', U';', U'?', U']', U'}'}) EXPECT_TRUE(is_closing_punctuation(c));
  for (char32_t c : {U'(', U'[', U'{', U'-', U'"', U'a'}) EXPECT_FALSE(is_closing_punctuation(c));
  // The function in the outer namespace takes an optional character, and no character is not
  // closing punctuation.
  EXPECT_FALSE(tables::is_closing_punctuation(std::nullopt));
}

TEST(DetectedTableTest, LongestCellAndClaimedItems) {
  // Length is in bytes, so "é" counts 2 in UTF-8. Rows without any cell give no value rather than
  // 0.
  EXPECT_EQ(max_cell_text_len({{"", "é"}}), 2u);
  EXPECT_FALSE(max_cell_text_len({{}, {}}).has_value());
  std::unordered_set<std::size_t> claimed{9};
  // Claiming adds to the set: no tables leave 9 alone, and the table below adds its items 3 and 4
  // beside it.
  claimed_item_set({}, claimed);
  EXPECT_EQ(claimed.size(), 1u);
  claimed_item_set({new_detected_table({1}, {1}, {{"a"}}, {3, 4})}, claimed);
  EXPECT_EQ(claimed, (std::unordered_set<std::size_t>{3, 4, 9}));
}

}  // namespace
}  // namespace folioscan::tables::cell_text

namespace folioscan::tables {
namespace {

TEST(RowRoutinesTest, KeyedRowsKeepTheOrderOfEqualKeys) {
  std::vector<KeyedRow<int>> rows = {{700, 1}, {512, 2}, {512, 3}, {90, 4}};
  order_rows_by_key(rows);
  EXPECT_EQ(rows, (std::vector<KeyedRow<int>>{{90, 4}, {512, 2}, {512, 3}, {700, 1}}));
  order_rows_by_key_descending(rows);
  // Descending order is not the ascending one reversed: the two rows keyed 512 still read 2 then
  // 3, where a reversal would give 3 then 2.
  EXPECT_EQ(rows, (std::vector<KeyedRow<int>>{{700, 1}, {512, 2}, {512, 3}, {90, 4}}));
}

TEST(RowRoutinesTest, Projections) {
  common::TextItem a, b;
  a.y = 3, b.y = -1;
  EXPECT_EQ(item_y_values({&a, &b}), (std::vector<float>{3, -1}));
  // The entries keep their given order, and the keys 9 and 1 are dropped without sorting by them.
  EXPECT_EQ(entry_items({{9.0f, &b}, {1.0f, &a}}), (std::vector<const common::TextItem*>{&b, &a}));
}

}  // namespace
}  // namespace folioscan::tables
