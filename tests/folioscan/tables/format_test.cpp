// The table renderer: grids with merged continuation rows and notes, contents
// lists, escaping, and the cell tests behind the row decisions.
#include "folioscan/tables/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscan::tables::format {
namespace {

// Compares the renderer's whole output with literal text, then checks the cell tests one by one. A
// table built here carries only its cells and the contents flag, so what becomes of a row is
// decided from text and column count, not from positions on a page. Without the flag, rows turn
// into a pipe grid, join the row above or move below the grid as notes; with it, they turn into
// lines of title, tab and page.
common::DetectedTable table(CellGrid cells, bool contents = false) {
  common::DetectedTable t;
  t.cells = std::move(cells);
  t.is_contents_table = contents;
  return t;
}

// Shared by the grid and the contents tests. The expected text is matched in full, so blank lines,
// padding cells and the last newline all count.
struct GridCase {
  const char* name;
  CellGrid cells;
  std::string expected;
};

// Many cases come in pairs that differ in a single cell, so that the pair shows where a row stops
// being a continuation. When changing a rule, look at both halves of its pair.
TEST(TableToMarkdownTest, GridRows) {
  // Under "Intro", the cell "Scope and terms" joins it as "Intro Scope and terms", while "2.1
  // Scope" opens a row of its own. With six columns, "continued" and "longer text" merge, but
  // "continued" and "abc" do not. "Operating expenses" stays a caption row until 2023 is added,
  // which makes it merge. After "Costs and", "services" continues the row and "Services" starts
  // one. Rows of figures stay rows even with an empty first cell, percentages, signs and brackets
  // included.
  const std::vector<GridCase> cases = {
      {"spec example", {{"Name", "Value"}, {"Alpha", "1"}, {"Note: estimated", ""}},
       "|Name|Value|\n|---|---|\n|Alpha|1|\n\nNote: estimated\n"},
      {"one row", {{"a", "b"}}, "|a|b|\n|---|---|\n"},
      {"a source line below the grid is a note", {{"A", "B"}, {"3", "303"}, {"Source: SAVE 2009, N= 2012.", ""}},
       "|A|B|\n|---|---|\n|3|303|\n\nSource: SAVE 2009, N= 2012.\n"},
      {"one column", {{"x"}, {"y"}}, "|x|\n|---|\n|y|\n"},
      {"empty cell", {{"a", "", "b"}}, "|a||b|\n|---|---|---|\n"},
      {"no rows", {}, ""},
      {"only blank rows", {{}, {" ", ""}}, ""},
      {"cells trimmed", {{" a ", "\tb"}}, "|a|b|\n|---|---|\n"},
      {"shorter later row", {{"a", "b", "c"}, {"d"}}, "|a|b|c|\n|---|---|---|\n|d|\n"},
      {"section number under a title is pushed",
       {{"Section", "Title"}, {"1", "Intro"}, {"", "2.1 Scope"}},
       "|Section|Title|\n|---|---|\n|1|Intro|\n||2.1 Scope|\n"},
      {"continuation under the second column",
       {{"Section", "Title"}, {"1", "Intro"}, {"", "Scope and terms"}},
       "|Section|Title|\n|---|---|\n|1|Intro Scope and terms|\n"},
      {"wide header merges a half-filled row",
       {{"A", "B", "C", "D", "E", "F"}, {"a1", "b1", "c1", "d1", "e1", "f1"}, {"continued", "longer text", "", "", "", ""}},
       "|A|B|C|D|E|F|\n|---|---|---|---|---|---|\n|a1 continued|b1 longer text|c1|d1|e1|f1|\n"},
      {"four filled cells are pushed",
       {{"A", "B", "C", "D", "E", "F"}, {"a1", "b1", "c1", "d1", "e1", "f1"}, {"w", "x", "y", "z", "", ""}},
       "|A|B|C|D|E|F|\n|---|---|---|---|---|---|\n|a1|b1|c1|d1|e1|f1|\n|w|x|y|z|||\n"},
      {"single short rest is pushed",
       {{"A", "B", "C", "D", "E", "F"}, {"a1", "b1", "c1", "d1", "e1", "f1"}, {"continued", "abc", "", "", "", ""}},
       "|A|B|C|D|E|F|\n|---|---|---|---|---|---|\n|a1|b1|c1|d1|e1|f1|\n|continued|abc|||||\n"},
      {"caption is pushed", {{"A", "B", "C"}, {"1", "2", "3"}, {"Operating expenses", "", ""}},
       "|A|B|C|\n|---|---|---|\n|1|2|3|\n|Operating expenses|||\n"},
      {"caption with a digit is merged", {{"A", "B", "C"}, {"1", "2", "3"}, {"Operating expenses 2023", "", ""}},
       "|A|B|C|\n|---|---|---|\n|1 Operating expenses 2023|2|3|\n"},
      {"numeric row is pushed", {{"A", "B", "C", "D"}, {"x", "1", "2", "3"}, {"", "12.5", "1,200", "-"}},
       "|A|B|C|D|\n|---|---|---|---|\n|x|1|2|3|\n||12.5|1,200|-|\n"},
      {"row of percentages is pushed",
       {{"Item", "", "Suffered", "Treated"}, {"Allergy", "Count", "93", "77"}, {"", "Percentage", "18.8%", "15.6%"}},
       "|Item||Suffered|Treated|\n|---|---|---|---|\n|Allergy|Count|93|77|\n||Percentage|18.8%|15.6%|\n"},
      {"row of signed and bracketed figures is pushed",
       {{"A", "B", "C"}, {"x", "1", "2"}, {"", "+3.5", "(1,200)"}},
       "|A|B|C|\n|---|---|---|\n|x|1|2|\n||+3.5|(1,200)|\n"},
      {"a header wrapped in its last cell is one header row",
       {{"", "Freq.", "Mean Loss", "Fraction of"}, {"", "", "", "Wealth Lost"}, {"kept", "344", "12196", "17.4%"}},
       "||Freq.|Mean Loss|Fraction of Wealth Lost|\n|---|---|---|---|\n|kept|344|12196|17.4%|\n"},
      {"a second header level under empty header cells is a row",
       {{"", "Finland", "", "EU-15", ""}, {"", "Female", "Male", "Female", "Male"}, {"1995", "15.1", "15.7", "12.0", "8.7"}},
       "||Finland||EU-15||\n|---|---|---|---|---|\n||Female|Male|Female|Male|\n|1995|15.1|15.7|12.0|8.7|\n"},
      {"a title under figures is a row", {{"6,9 7,0", "7,1 7,2", "7,3 7,4"}, {"", "pH sanguin", ""}},
       "|6,9 7,0|7,1 7,2|7,3 7,4|\n|---|---|---|\n||pH sanguin||\n"},
      {"a second header level in half the header's cells is a row",
       {{"", "Level", "years", "Change in recent", "Source"}, {"", "", "% points", "period", ""},
        {"Austria", "79", "+14", "1990-96", "Regal"}},
       "||Level|years|Change in recent|Source|\n|---|---|---|---|---|\n|||% points|period||\n"
       "|Austria|79|+14|1990-96|Regal|\n"},
      {"header-like row is pushed",
       {{"Item", "Q1", "Q2", "Q3"}, {"a", "1", "2", "3"}, {"", "Revenue", "Costs", "Margin"}},
       "|Item|Q1|Q2|Q3|\n|---|---|---|---|\n|a|1|2|3|\n||Revenue|Costs|Margin|\n"},
      {"merge appends with one space", {{"Item", "Value"}, {"Total", "4"}, {"assets", ""}},
       "|Item|Value|\n|---|---|\n|Total assets|4|\n"},
      {"continuation into every column",
       {{"A", "B", "C"}, {"a", "b", "c"}, {"", "continues the text", "and more words"}},
       "|A|B|C|\n|---|---|---|\n|a|b continues the text|c and more words|\n"},
      {"lowercase evidence merges",
       {{"A", "B", "C", "D", "E", "F"}, {"Costs and", "x", "", "", "", ""}, {"services", "more text", "", "", "", ""}},
       "|A|B|C|D|E|F|\n|---|---|---|---|---|---|\n|Costs and services|x more text|||||\n"},
      {"capital without evidence is pushed",
       {{"A", "B", "C", "D", "E", "F"}, {"Costs and", "x", "", "", "", ""}, {"Services", "more text", "", "", "", ""}},
       "|A|B|C|D|E|F|\n|---|---|---|---|---|---|\n|Costs and|x|||||\n|Services|more text|||||\n"},
      {"reference marks", {{"A", "B"}, {"1", "2"}, {"※1 see page 3"}, {"※１ see page 3"}, {"※ see"}},
       "|A|B|\n|---|---|\n|1 ※ see|2|\n\n※1 see page 3\n※１ see page 3\n"},
      {"script markup stays", {{"x<sup>2</sup>", "H<sub>2</sub>O"}}, "|x<sup>2</sup>|H<sub>2</sub>O|\n|---|---|\n"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run lists all the cases that a rule change
  // breaks.
  for (const auto& c : cases) EXPECT_EQ(table_to_markdown(table(c.cells)), c.expected) << c.name;
}

// Text the detectors took must reach the output, and cell texts must not
// break the table's syntax.
TEST(TableToMarkdownTest, KeepsEveryTextAndTheTableIntact) {
  // The text x\|y comes out with its backslash doubled and the pipe escaped; escaping the pipe
  // alone would put two backslashes before it, which can be read as an escaped backslash and a
  // bare pipe. In a\b the backslash stays single, as no pipe follows. A note above the header is
  // printed after the grid, and a header of two cells gets a third, empty one when a later row has
  // three. "\r\n" gives one space, not two.
  const std::vector<GridCase> cases = {
      {"rows before the first row with cells", {{}, {"a", "b"}, {"c", "d"}}, "|a|b|\n|---|---|\n|c|d|\n"},
      {"a grid of notes prints its notes", {{"Note: x"}, {" ", ""}, {"(1) y", "z"}}, "Note: x\n(1) y z\n"},
      {"merged texts past the row above's end join its last cell",
       {{"A", "B"}, {"a", "b"}, {"", "more words here", "extra text"}},
       "|A|B|\n|---|---|\n|a|b more words here extra text|\n"},
      {"header padded to the widest row", {{"Note: first"}, {"a", "b"}, {"c", "d", "e"}},
       "|a|b||\n|---|---|---|\n|c|d|e|\n\nNote: first\n"},
      {"pipes escaped", {{"a|b", "c"}}, "|a\\|b|c|\n|---|---|\n"},
      {"backslash before a pipe stays text", {{"x\\|y", "a\\b"}}, "|x\\\\\\|y|a\\b|\n|---|---|\n"},
      {"line breaks become spaces", {{"one\ntwo", "three\r\nfour", "five\rsix"}},
       "|one two|three four|five six|\n|---|---|---|\n"},
      {"line breaks in notes", {{"a"}, {"Note: one\ntwo"}}, "|a|\n|---|\n\nNote: one two\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(table_to_markdown(table(c.cells)), c.expected) << c.name;
}

// Each text is the only cell of its table, so the output shows directly how it was classed: a bare
// line for a note, a one-column grid for anything else.
TEST(TableToMarkdownTest, NoteRows) {
  // Upper case and plural forms count, and so does "()" with no number between the brackets.
  for (const char* note : {"(3) text", "12) text", "NOTE: x", "Notes: x", "()", "※2", "Source: SAVE 2009", "SOURCES: x"})
    EXPECT_EQ(table_to_markdown(table({{note}})), std::string(note) + "\n") << note;
  // Near misses of the list above: a letter where the digits should be, no digit at all, a missing
  // colon, or a longer word that merely starts with "Source".
  for (const char* cell : {"(a) text", ") text", "Note x", "※ see", "1a) x", "Sourced x"})
    EXPECT_EQ(table_to_markdown(table({{cell}})), "|" + std::string(cell) + "|\n|---|\n") << cell;
}

// The contents flag turns off the grid: no pipes, no separator row, and a tab only between a title
// and a page.
TEST(TableToMarkdownTest, ContentsList) {
  // In "....... 7" the dots are dropped and 7 becomes the page, giving "Chapter 1", a tab and 7.
  // "12345" is too long for a page, so it joins the title with a space. A lone "7" is kept as the
  // title, and "12" after an empty title is printed without a leading tab, so neither number is
  // lost. A row of dots alone gives no line at all.
  const std::vector<GridCase> cases = {
      {"leader cell", {{"Introduction", ".....", "12"}}, "Introduction\t12\n"},
      {"leader before the page", {{"Chapter 1", "....... 7"}}, "Chapter 1\t7\n"},
      {"ellipsis leader", {{"Scope", "…… 9"}}, "Scope\t9\n"},
      {"roman page", {{"Preface", "v"}}, "Preface\tv\n"},
      {"five digits are no page", {{"Total", "12345"}}, "Total 12345\n"},
      {"only cell is the title", {{"7"}}, "7\n"},
      {"leader alone", {{"....."}}, ""},
      {"page without title", {{"", "12"}}, "12\n"},
      {"note mark on the page", {{"Notes", "4<sup>1</sup>"}}, "Notes\t4<sup>1</sup>\n"},
      {"rows in order, blank ones skipped", {{"A", "1"}, {}, {" "}, {"B", "ii"}}, "A\t1\nB\tii\n"},
      {"line break in a title", {{"Intro\nduction", "3"}}, "Intro duction\t3\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(table_to_markdown(table(c.cells, true)), c.expected) << c.name;
}

// These small tests feed the row decisions, so a change in one of them can move rows in the grid
// cases above.
TEST(FormatCellTest, WordsCapitalsAndListNumbers) {
  // The double space must not count as an empty word, and single letters are words.
  EXPECT_EQ(count_lettered_words("a b  c"), 3u);
  EXPECT_EQ(count_lettered_words("2.1 Scope"), 1u);
  EXPECT_EQ(count_lettered_words("x1\u00A022 --"), 1u);
  EXPECT_EQ(count_lettered_words(""), 0u);
  // Digits and brackets before the first letter are passed over, and capitals outside ASCII count.
  for (const char* yes : {"12 Apples", "(1) Émile", "Éa"}) EXPECT_TRUE(first_letter_is_uppercase(yes)) << yes;
  // Only the first letter decides: in "(b) Xy" that is b, whatever comes later. The ordinal sign ª
  // is a letter without being a capital, so the B after it does not help. Text with no letter
  // gives false.
  for (const char* no : {"(b) Xy", "", "123", "ªB"}) EXPECT_FALSE(first_letter_is_uppercase(no)) << no;
  // One to three digits directly followed by a closing mark pass, and leading spaces are allowed.
  // "1234." has a digit too many, "12" has no mark, and "1 ." has a space in between.
  for (const char* yes : {"1)", "  12. x", "123:", "7-"}) EXPECT_TRUE(starts_with_list_number(yes)) << yes;
  for (const char* no : {"1234.", "12", "a1.", "", "1 ."}) EXPECT_FALSE(starts_with_list_number(no)) << no;
}

TEST(FormatCellTest, TitlesAndPages) {
  // A leading list number and outer spaces do not spoil a title.
  for (const char* yes : {"Results", "3. Methods", " Net sales "}) EXPECT_TRUE(is_title_like_cell(yes)) << yes;
  // These fail in different ways: too short, a small first letter, a full stop at the end, seven
  // words, or no letters.
  for (const char* no : {"Ab", "results", "Total.", "One two three four five six seven", "12.5"})
    EXPECT_FALSE(is_title_like_cell(no)) << no;
  // Pages may be roman in either case, carry a prefix as in "A-12", form a range or a pair, or end
  // in a raised note number.
  for (const char* yes : {"12", "iv", "XIV", "A-12", "3-4", "12 13", "4<sup>1</sup>"})
    EXPECT_TRUE(is_page_reference(yes)) << yes;
  // Blank text is no page, a raised letter does not pass where a raised digit does, and "iiii"
  // fails although "iv" is accepted.
  for (const char* no : {"12345", "page", "", "  ", "ab-1", "iiii", "12<sup>a</sup>", "ABCDEFGH1"})
    EXPECT_FALSE(is_page_reference(no)) << no;
}

}  // namespace
}  // namespace folioscan::tables::format
