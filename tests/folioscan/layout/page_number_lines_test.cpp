// A page's number line told on its page alone, and note numbers at the
// starts of note lines kept as text, through the whole-list mask.
#include <gtest/gtest.h>

#include "folioscan/layout/layout_items.h"
#include "folioscan/layout/page_number_passes.h"
#include "folioscan/layout/page_numbers.h"

namespace folioscan::layout {
namespace {

using testing::add_column;
using testing::word;

TEST(PageLineNumber, ReadsThePageNumberAndNothingMore) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> number;
  };
  const std::vector<Case> cases = {
      {"7", 7},         {"Page 7", 7},     {"page 12 of 30", 12}, {"- 7 -", 7},     {"-7-", 7},
      {"\u2013 9 \u2013", 9}, {"7 of 9", 7}, {"Seite 4", 4},       {"p. 3", 3},      {"Page 7 / 9", 7},
      {"Page 7 shows", std::nullopt}, {"Figure 7", std::nullopt}, {"Chapter 2", std::nullopt},
      {"7.5", std::nullopt},          {"2020a", std::nullopt},    {"12345", std::nullopt},
      {"of 7", std::nullopt},         {"Page", std::nullopt},     {"", std::nullopt},
      {"7 of", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(page_numbers::page_line_number(c.text), c.number) << c.text;
}

// One page of body lines from 700 down to 412 (12 apart), and `extra`.
std::vector<common::TextItem> one_page(std::vector<common::TextItem> extra) {
  std::vector<common::TextItem> items;
  add_column(items, 100, 700, 25, 12, "body of the letter");
  items.insert(items.end(), extra.begin(), extra.end());
  return items;
}

TEST(PageNumberLines, AOnePageDocumentLosesItsNumberLine) {
  struct Case {
    const char* name;
    std::vector<common::TextItem> line;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"page word at the foot", {word("Page 7", 280, 40)}, true},
      {"dashes", {word("- 7 -", 285, 40)}, true},
      {"n of m in pieces", {word("7", 280, 40), word("of", 290, 40), word("9", 305, 40)}, true},
      {"another language", {word("Seite 7", 280, 40)}, true},
      {"at the head", {word("Page 3", 280, 760)}, true},
      // The text's own last line, a line pitch below the one above.
      {"under the text", {word("last words of the text", 100, 64), word("Page 7", 280, 52)}, false},
      {"words after the number", {word("Page 7 shows the rise", 280, 40)}, false},
      {"a figure of the text", {word("Figure 7", 280, 40)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto items = one_page(c.line);
    const std::vector<bool> mask = page_number_mask(items, 1);
    for (std::size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(mask[i], i >= 25 && c.removed) << items[i].text;
  }
}

// Notes at a column's foot as Writer sets them: the number on the note's
// baseline in its size, its text a tab to the right, the second note one
// line long under the first, which wraps; the page's number below.
std::vector<common::TextItem> column_notes(bool wrapped, bool second) {
  std::vector<common::TextItem> items;
  add_column(items, 230, 700, 40, 12, "column text");
  items.push_back(word("2", 230, 70, 1, 7));
  items.push_back(word("archive noted reprint", 248, 70, 1, 7));
  if (wrapped) items.push_back(word("quoted compiled", 248, 61.6f, 1, 7));
  if (second) {
    items.push_back(word("3", 230, 53.2f, 1, 7));
    items.push_back(word("courtesy abridged", 248, 53.2f, 1, 7));
  }
  items.push_back(word("1", 300, 30));
  return items;
}

TEST(PageNumberLines, ANumberThatStartsANoteLineStays) {
  struct Case {
    const char* name;
    bool wrapped, second, kept;
  };
  const std::vector<Case> cases = {
      {"a note that wraps", true, false, true},
      {"notes under each other", false, true, true},
      // Nothing tells a lone one-line note from a number before a footer's words.
      {"one note of one line", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto items = column_notes(c.wrapped, c.second);
    const std::vector<bool> mask = page_number_mask(items, 2);
    for (std::size_t i = 40; i < items.size(); ++i) {
      const bool page_number = items[i].text == "1";
      const bool note_number = items[i].text == "2" || items[i].text == "3";
      EXPECT_EQ(mask[i], page_number || (note_number && !c.kept)) << items[i].text;
    }
  }
}

}  // namespace
}  // namespace folioscan::layout
