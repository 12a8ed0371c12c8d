// The vetoes of borderless table hypotheses.
#include <gtest/gtest.h>

#include <limits>

#include "driver_items.h"
#include "folioscan/markdown/table_detectors.h"
#include "folioscan/markdown/table_vetting.h"

namespace folioscan::markdown {
namespace {

using testing::table_of;
using testing::text_at;

// One row of a verdict table, used both for the parallel-prose veto and for the index-columns
// veto. The table is held by value, so each case is self-contained and the order of the cases
// carries no meaning.
struct ProseCase {
  // Printed when an expectation fails; without it a failure in the loop would not tell which case
  // broke.
  const char* what;
  common::DetectedTable table;
  // True when the veto must fire, that is, when the hypothesis is not to be taken as a table.
  bool rejected;
};

// A list flagged as contents. Its first column is the same run of 1. to 4. that the
// numbered-markers case has rejected without the flag, so a veto that stops looking at the flag
// fails on it.
common::DetectedTable contents_table() {
  auto t = table_of({{"1.", "a"}, {"2.", "b"}, {"3.", "c"}, {"4.", "d"}}, 2, 4);
  t.is_contents_table = true;
  return t;
}

TEST(TableVettingTest, ParallelProseAndNumberedLists) {
  // Neither piece has a capital at its start or a full stop at its end, so each reads as the
  // middle of a wrapped sentence. The two prose cases below are built from the same pieces: one
  // leaves them open and is rejected, the other adds full stops and capitals and is kept.
  const std::string a = "the samples were prepared and then";
  const std::string b = "heated over a very low flame for many";
  // The two numbers after the cells are the column and row counts, given apart from the cells: the
  // seven-column case still has two cells a row, and the two-row case has four rows of cells. Many
  // neighbours differ in one respect only. Steps numbered 1, 2, 3, 4 are rejected while 1, 3, 2, 4
  // are kept, and steps with a single word after the number are kept even in order. The empty last
  // cell in the prose case must not save it.
  const ProseCase cases[] = {
      {"contents table", contents_table(), false},
      {"seven columns", table_of({{"1.", "a"}, {"2.", "b"}, {"3.", "c"}, {"4.", "d"}}, 7, 4), false},
      {"one column", table_of({{"1."}, {"2."}, {"3."}, {"4."}}, 1, 4), false},
      {"two rows", table_of({{"1.", "a"}, {"2.", "b"}, {"3.", "c"}, {"4.", "d"}}, 2, 2), false},
      {"no cells", table_of({}, 2, 3), false},
      {"numbered markers", table_of({{"1.", "Mix"}, {"2.", "Heat"}, {"3.", "Cool"}, {"4.", "Measure"}}, 2, 4), true},
      {"numbered steps in order",
       table_of({{"1. Mix the samples", "10 min"}, {"2. Heat the mixture", "20 min"}, {"3. Cool it down", "5 min"},
                 {"4. Measure the result", "1 min"}},
                2, 4),
       true},
      {"numbered steps out of order",
       table_of({{"1. Mix the samples", "10 min"}, {"3. Heat the mixture", "20 min"}, {"2. Cool it down", "5 min"},
                 {"4. Measure the result", "1 min"}},
                2, 4),
       false},
      {"numbered single words",
       table_of({{"1. Mix", "10 min"}, {"2. Heat", "20 min"}, {"3. Cool", "5 min"}, {"4. Measure", "1 min"}}, 2, 4),
       false},
      {"prose in two columns",
       table_of({{a, b}, {"followed by " + a, "and hours until " + b}, {"again " + a, "once more " + b},
                 {"finally " + a, ""}},
                2, 4),
       true},
      {"sentences that end",
       table_of({{a + ".", b + "."}, {"Followed " + a + ".", "And " + b + "."}, {"Again " + a + ".", "Once " + b + "."},
                 {"Finally " + a + ".", ""}},
                2, 4),
       false},
      {"figures", table_of({{"Year", "Sales"}, {"2019", "12"}, {"2020", "15"}, {"2021", "19"}}, 2, 4), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_parallel_prose_table(c.table), c.rejected) << c.what;
}

TEST(TableVettingTest, GridsOfParagraphsAreNoTables) {
  // The trailing space matters: the sentence is appended to itself, and without it the last word
  // of one copy would fuse with the first of the next.
  const std::string sentence = "the rule making is open to comments from the public until the closing date ";
  std::string paragraph;
  for (int i = 0; i < 3; ++i) paragraph += sentence;  // 45 words
  // Only the cells are filled in; columns, rows and item indices stay at their defaults. The veto
  // therefore has to reach its verdict from the text of the cells alone.
  const auto grid = [](tables::CellGrid cells) {
    common::DetectedTable t;
    t.cells = std::move(cells);
    return t;
  };
  // A title row over two rows of paragraphs: four of six cells are prose.
  EXPECT_TRUE(is_prose_cell_table(grid({{"Proposed Rules", "Federal Register"}, {paragraph, paragraph},
                                        {paragraph, paragraph}})));
  // Codes beside long descriptions: half the cells are prose, a table.
  EXPECT_FALSE(is_prose_cell_table(grid({{"A1", paragraph}, {"A2", paragraph}, {"A3", paragraph}})));
  // No cell here is prose, so the share is zero; the grid before it stands at exactly half, three
  // of six. Together with the four of six that are rejected, this places the limit above a half
  // and no higher than two thirds.
  EXPECT_FALSE(is_prose_cell_table(grid({{"1", "2"}, {"3", "4"}})));
  // With no cells there is no share to take, and the answer must be a plain false.
  EXPECT_FALSE(is_prose_cell_table(grid({})));
}

// Several kept cases are near twins of rejected ones and guard against a rule grown too broad.
// "Table", "1: Sector" over a lone word is a caption, but "Table", "1", "Count" over a lone word
// is a stub label. A cell "2014." closes a wrapped sentence, while "2014" in a column of years is
// data. Definitions that end in full stops stay a table, and so does a cell with "U.S. Mail". When
// loosening or tightening the veto, check both halves of such a pair.
TEST(TableVettingTest, WrappedProseLinesAreNoTable) {
  // Justified lines of two or three text columns taken word group by word
  // group: lower-case pieces of sentences and hardly a figure; real tables
  // hold labels and figures, whatever their width.
  const struct {
    const char* what;
    // Empty strings pad a row to the width of the grid, as when a whole line of prose fell into
    // the first cell.
    tables::CellGrid cells;
    bool rejected;
  } cases[] = {
      {"two prose columns",
       {{"refine", "reported", "into water", "result"},
        {"produced", "suffix", "broad", "Danube"},
        {"slowly", "fluid,", "information", "management"},
        {"common", "at 1998.", "single", "appear"}},
       true},
      {"three prose columns, pieces of lines",
       {{"the, fluid.", "most mechanical", "over"},
        {"provide metal other record.", "management", ""},
        {"interval", "appear", "only"},
        {"recent", "chapter", "into"}},
       true},
      {"labels and figures",
       {{"Region", "Ratio", "Count", "Share"},
        {"north", "12.5", "204", "0.3"},
        {"south", "11.0", "198", "0.4"},
        {"east", "9.75", "311", "0.2"}},
       false},
      {"capitalised labels without figures",
       {{"Country", "Capital", "Language"},
        {"France", "Paris", "French"},
        {"Spain", "Madrid", "Spanish"},
        {"Norway", "Oslo", "Norwegian"}},
       false},
      {"few cells", {{"one", "two"}, {"three", "four"}}, false},
      {"a justified note in two lines",
       {{"\u2075Correspondence", "archive revised", "archive"}, {"courtesy archive reprint manuscript.", "", ""}},
       true},
      {"notes in two columns, rows of pieces of both",
       {{"Ibid", "source", "ibid edition"},
        {"noted compiled source.", "", ""},
        {"Noted translated cited abridged cited supplement appendix", "", ""},
        {"courtesy.", "", ""}},
       true},
      {"short columns side by side, a sentence ending inside a line",
       {{"metal which distribution", "March 2020. Have flow"},
        {"metal shuffle. Reported", "boundary has from metal"},
        {"both Management Council", "January central grain under"}},
       true},
      {"a justified paragraph parted at its full stops",
       {{"Result model information decrease its 2020.", "Valley were for slowly first provide.",
         "As Boltzmann morning several 12.5%"},
        {"electrical only recorded 2020 but 2014 indicate, model its record.", "", ""},
        {"Both to decrease Danube may relationship first over", "Can flow refine, Information have be 2020.",
         "Official first considerable where but,"}},
       true},
      {"terms beside their definitions",
       {{"Tilde", "A mark set over a letter."},
        {"Caret", "A mark that shows where to insert."},
        {"Dash", "A line longer than a hyphen."}},
       false},
      {"abbreviations are no sentence end",
       {{"Term", "Use"}, {"tilde", "U.S. Mail"}, {"caret", "joins"}, {"dash", ""}}, false},
      {"notes in two columns over the page number",
       {{"\u00B9Archive archive facsimile translated source revised.", "\u00B3Correspondence", "source ibid source",
         "source unpublished"},
        {"\u00B2Supplement courtesy manuscript archive edition.", "manuscript appendix cited.", "", ""},
        {"", "1", "", ""}},
       true},
      {"two columns of prose, a wrapped line ending in a year",
       {{"may summer variance only fluid", "certain monthly. Several single"},
        {"characteristic appear material.", "a.m. effect water fully layer"},
        {"Which also recorded chapter", "2014."}},
       true},
      {"a justified caption under a table, parted at its spaces",
       {{"Table", "1: Sector", "Site North"}, {"Omega", "", ""}}, true},
      {"a stub label Table beside figures", {{"Table", "1", "Count"}, {"Mean", "", ""}}, false},
      {"a caption over figures", {{"Table 1: Imports", "", ""}, {"Total", "12.5", "4.0"}}, false},
      {"a table of years and labels",
       {{"Year", "Event"}, {"2014", "opened"}, {"2015", "closed"}, {"2016", "sold"}}, false},
      {"a table of words with a number row",
       {{"Term", "Use", "Note"}, {"Tilde", "Spacing", "None"}, {"Caret", "Joining", "Rare"}, {"", "2", ""}}, false},
      {"a small table of words", {{"Term", "Use", "Note"}, {"tilde", "spacing", "none"}}, false},
      {"lower-case words, no sentence ended",
       {{"Term", "Use"}, {"tilde", "spacing"}, {"caret", "joining"}, {"dash", ""}}, false},
      {"marks of a checklist",
       {{"Roles and tasks", "Teachers", "Trainers"},
        {"Curriculum development", "x", ""},
        {"Supporting students", "x", "x"},
        {"Evaluation of education", "x", ""},
        {"Student assessment", "x", "x"}},
       false},
  };
  for (const auto& c : cases) {
    // A fresh table for each case, with nothing but cells set, so no geometry can sway the
    // verdict.
    common::DetectedTable t;
    t.cells = c.cells;
    EXPECT_EQ(is_wrapped_prose_table(t), c.rejected) << c.what;
  }
}

// The rejected case has everything at once: the next line starts in lower case, lies one row step
// (676 - 664 = 12) below the last row, shares the left edge at 100 and has the same size. The kept
// cases each spoil one of these: a capital, a drop of 36, type of size 8, or an indent of 30.
TEST(TableVettingTest, RowsRunningOnIntoAParagraphAreNoTable) {
  // Three justified lines of a narrow column, each parted by its stretched
  // spaces into a word on the left and one on the right, then the next line
  // of the paragraph: rows at 700, 688 and 676.
  const struct {
    const char* what;
    // The line under the rows; it belongs to the page but not to the table.
    std::string next;
    float x, y, size;
    bool rejected;
  } cases[] = {
      {"the sentence goes on under the rows", "implementation weak 2023 expected.", 100, 664, 10, true},
      {"a new sentence under the rows", "Implementation weak 2023 expected.", 100, 664, 10, false},
      {"a note set apart below", "implementation weak 2023 expected.", 100, 640, 10, false},
      {"a note in smaller type", "implementation weak 2023 expected.", 100, 665, 8, false},
      {"a line indented under the rows", "implementation weak 2023 expected.", 130, 664, 10, false},
  };
  for (const auto& c : cases) {
    // Two items to a row, which is what tells a line parted at its spaces from a whole line taken
    // as a row. These are items 0 to 5; the following line becomes item 6.
    std::vector<common::TextItem> items = {text_at("Significantly", 100, 700), text_at("largely", 215, 700),
                                           text_at("approximately", 100, 688), text_at("2014", 230, 688),
                                           text_at("summer", 100, 676),        text_at("0.8%", 230, 676)};
    auto next = text_at(c.next, c.x, c.y);
    next.font_size = c.size;
    items.push_back(next);
    auto t = table_of({{"Significantly", "largely"}, {"approximately", "2014"}, {"summer", "0.8%"}}, 2, 3);
    // The indices point into the page's items and leave out item 6, so the veto has to find the
    // following line among the items the table did not claim.
    t.item_indices = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(runs_on_into_prose(items, t), c.rejected) << c.what;
  }
  // Whole lines taken as rows, one item a row: nothing was parted by its
  // spaces. A contents list keeps its own reading.
  std::vector<common::TextItem> lines = {text_at("the first line of it", 100, 700), text_at("the second line", 100, 688),
                                         text_at("the third line goes on", 100, 676)};
  // Two items for two rows, though the cells make it look like two columns. The third line follows
  // at the same step and left edge and in lower case, so the single item a row is what keeps this
  // from being rejected.
  auto whole = table_of({{"the first", "line of it"}, {"the second", "line"}}, 2, 2);
  whole.item_indices = {0, 1};
  EXPECT_FALSE(runs_on_into_prose(lines, whole));
  std::vector<common::TextItem> entries = {text_at("Introduction", 100, 700), text_at("1", 300, 700),
                                           text_at("Scope", 100, 688), text_at("2", 300, 688),
                                           text_at("and so on", 100, 676)};
  auto contents = table_of({{"Introduction", "1"}, {"Scope", "2"}}, 2, 2);
  contents.item_indices = {0, 1, 2, 3};
  contents.is_contents_table = true;
  EXPECT_FALSE(runs_on_into_prose(entries, contents));
  // The same items and cells with the flag off are rejected, which proves that the flag alone
  // decided the check before.
  contents.is_contents_table = false;
  EXPECT_TRUE(runs_on_into_prose(entries, contents));
}

// Only the first case has all the signs of a cut line: lower case, a word space away, and no
// contents flag. The other three each change one of them and must be kept.
TEST(TableVettingTest, AGridThatCutsALineIsNoTable) {
  // A justified line "offer valley those river this energy, management
  // annual" whose first six words a grid took; the rest of the line stands
  // on its baseline. text_at sets 5 a character at size 10: a word space
  // of 4 lies within 0.6 of the size.
  const struct {
    const char* what;
    std::string rest;
    // Space between the right edge of the grid's last item and the rest of the line. At size 10
    // the limit is 6, so 4 counts as a word space and 12 as a gutter.
    float gap;
    bool contents, rejected;
  } cases[] = {
      {"the sentence goes on past the grid", "management annual", 4, false, true},
      {"a capitalised word beside the grid", "Management annual", 4, false, false},
      {"a word a gutter away", "management annual", 12, false, false},
      {"a contents list", "management annual", 4, true, false},
  };
  for (const auto& c : cases) {
    // The three pieces on the baseline at 700 are a word space apart: 12 characters from 100 end
    // at 160, 11 from 164 end at 219, and 12 from 223 end at 283. "Subsequent" at 712 only gives
    // the grid its second row.
    std::vector<common::TextItem> items = {text_at("Subsequent", 100, 712), text_at("offer valley", 100, 700),
                                           text_at("those river", 164, 700), text_at("this energy,", 223, 700)};
    // Placed from 283, the right edge of the last piece, so a gap of 4 starts it at 287. It is
    // item 4 and stays out of the table's indices.
    items.push_back(text_at(c.rest, 283 + c.gap, 700));
    auto t = table_of({{"Subsequent", "", ""}, {"offer valley", "those river", "this energy,"}}, 3, 2);
    t.item_indices = {0, 1, 2, 3};
    t.is_contents_table = c.contents;
    EXPECT_EQ(cuts_a_line(items, t), c.rejected) << c.what;
  }
}

// Title, distance and page column must all agree. The first row is at 703, so a title at 725 is 22
// above it and one at 760 is 57 above, past the limit of 40. Page numbers may repeat (2, 2, 3) but
// not go back (3, 2, 4), and decimals are no pages.
TEST(TableVettingTest, TitlesAndPagesUnderAContentsTitleAreAContentsList) {
  // Three section titles, set without leaders or numbers, their pages at the
  // right margin, under a heading 22 points above (size 10: within 40).
  const struct {
    const char* what;
    std::string title;
    float title_y;
    std::vector<std::string> pages;
    bool contents;
  } cases[] = {
      {"under Contents", "Contents", 725, {"2", "2", "3"}, true},
      {"in capitals", "CONTENTS", 725, {"2", "2", "3"}, true},
      {"under Table of Contents", "Table of Contents", 725, {"2", "2", "3"}, true},
      {"under French", "Table des matières", 725, {"2", "2", "3"}, true},
      {"under another heading", "Results", 725, {"2", "2", "3"}, false},
      {"the title too far above", "Contents", 760, {"2", "2", "3"}, false},
      {"pages that go back", "Contents", 725, {"3", "2", "4"}, false},
      {"figures, not pages", "Contents", 725, {"2.5", "3.1", "4.0"}, false},
  };
  for (const auto& c : cases) {
    // These two lines take indices 0 and 1 and are not part of the table, which is why its indices
    // start at 2.
    std::vector<common::TextItem> items = {text_at("Report", 100, 770), text_at(c.title, 100, c.title_y)};
    const char* titles[] = {"As", "Temperature Value From Interval", "Volume"};
    std::vector<std::vector<std::string>> cells;
    for (std::size_t r = 0; r < 3; ++r) {
      const float y = 703.0f - 22.0f * static_cast<float>(r);
      // Title first, then page, for each row; the fixed index list 2 to 7 below relies on this
      // order and on there being three rows.
      items.push_back(text_at(titles[r], 100, y));
      items.push_back(text_at(c.pages[r], 530, y));
      cells.push_back({titles[r], c.pages[r]});
    }
    auto t = table_of(cells, 2, 3);
    t.item_indices = {2, 3, 4, 5, 6, 7};
    EXPECT_EQ(is_titled_contents_list(items, t), c.contents) << c.what;
  }
}

TEST(TableMarkdownTest, NoTabReachesTheMarkdown) {
  common::DetectedTable contents;
  contents.cells = {{"Introduction", "1"}, {"Scope of\tthe work", "4"}};
  // The grid further down is copied from this table and keeps these two columns and two rows, so
  // its cells must keep the same shape.
  contents.columns = {0, 100}, contents.rows = {700, 680};
  contents.is_contents_table = true;
  // A contents table is written as plain lines, text and page joined by dots, without bars. The
  // tab inside the second title becomes one space.
  EXPECT_EQ(markdown_table_text(contents), "Introduction ... 1\nScope of the work ... 4\n");
  common::DetectedTable grid = contents;
  grid.is_contents_table = false;
  grid.cells = {{"Country", "1996"}, {"France\t51", "48"}};
  // Only the absence of a tab is checked here; the exact layout of a grid is covered by the
  // escaping cases.
  EXPECT_EQ(markdown_table_text(grid).find('\t'), std::string::npos);
}

// A page's own markup characters in a cell, a note or a contents line read
// as printed; the cells' script markup stays markup.
TEST(TableVettingTest, TableTextIsEscapedAsPrinted) {
  struct Case {
    const char* name;
    tables::CellGrid cells;
    bool contents;
    // The whole output, with the separator line after the first row. The note case shows that a
    // last row starting with "Note:" leaves the grid and follows it after a blank line.
    std::string expected;
  };
  // Escapes are added only where Markdown would read a character as markup. The underscore inside
  // a_b, the spaced < and <stdio.h>, which is no valid tag, stay bare. A backslash before a letter
  // stays single, but one before a bar is doubled and the bar escaped too, or the bar would end
  // the cell. Script tags pass through while a star inside them is escaped. A line break becomes a
  // space, since a row must stay on one line.
  const std::vector<Case> cases = {
      {"emphasis", {{"*Total*", "a_b", "__init__"}}, false, "|\\*Total\\*|a_b|\\_\\_init\\_\\_|\n|---|---|---|\n"},
      {"code span and link", {{"`rm`", "[a](b)"}}, false, "|\\`rm\\`|[a\\](b)|\n|---|---|\n"},
      {"html", {{"<script>x</script>", "a < b", "<stdio.h>"}}, false,
       "|\\<script>x\\</script>|a < b|<stdio.h>|\n|---|---|---|\n"},
      {"pipe and backslashes", {{"a|b", "C:\\dir", "x\\|y"}}, false, "|a\\|b|C:\\dir|x\\\\\\|y|\n|---|---|---|\n"},
      {"script markup", {{"km<sup>2</sup>", "x<sub>*</sub>"}}, false, "|km<sup>2</sup>|x<sub>\\*</sub>|\n|---|---|\n"},
      {"line break", {{"one\ntwo *x", "y*"}}, false, "|one two \\*x|y\\*|\n|---|---|\n"},
      {"note", {{"a", "b"}, {"Note: see `x`", ""}}, false, "|a|b|\n|---|---|\n\nNote: see \\`x\\`\n"},
      {"contents line", {{"*Intro*", "1"}}, true, "\\*Intro\\* ... 1\n"},
  };
  for (const auto& c : cases) {
    common::DetectedTable t;
    t.cells = c.cells;
    t.is_contents_table = c.contents;
    EXPECT_EQ(markdown_table_text(t), c.expected) << c.name;
  }
}

TEST(TableVettingTest, NumberedSectionHeadings) {
  // Accepted numbers have up to four parts joined by single dots, with no dot after the last; five
  // parts, an empty part or a bare 1234 fail. The text must start with a capital, and "3 Results"
  // shows that one word is not enough. Spaces around the heading and after the number do not
  // matter.
  const std::pair<const char*, bool> cases[] = {
      {"1. Introduction to methods", false}, {"1 Introduction to methods", true}, {"2.1 Scope of the work", true},
      {"2.1 scope of work", false},          {"3 Results", false},                {"1.2.3.4 Aims of the work", true},
      {"1.2.3.4.5 Aims of the work", false}, {"1234 Aims of the work", false},   {"1..2 Aims of the work", false},
      {"  10.2.1  Aims of the work ", true}, {"", false}};
  for (const auto& [text, want] : cases) EXPECT_EQ(is_numbered_section_heading(text), want) << text;
}

TEST(TableVettingTest, IndexEntriesReadAcrossTheirColumnsAreNoTable) {
  // In the rejected table seven of eight cells are a headword with pages, in forms that include a
  // range with an en dash and "17f."; the bare "Were" does not save it. The kept ones show the
  // limits: two rows are too few, entries in the left column only are labels beside figures, and
  // one label holding a year, "Census 2020, 12", keeps a table whose other cells all look like
  // entries.
  const ProseCase cases[] = {
      {"index in two columns",
       table_of({{"Upon, 75, 123, 182", "where channel, 204"}, {"Water, 32, 125", "section spring, 194, 216"},
                 {"Were", "When, 6, 153, 226"}, {"geometric, 34\u201336", "Weg, 17f."}},
                2, 4),
       true},
      {"too few entries", table_of({{"Upon, 75", "Water, 32"}, {"Were", "When, 6"}}, 2, 2), false},
      {"headwords without pages", table_of({{"Upon", "Water"}, {"Were", "When"}, {"Flow", "Site"}}, 2, 3), false},
      {"labels and figures", table_of({{"Water, 32", "125"}, {"Upon, 75", "182"}, {"Were, 6", "226"}}, 2, 3), false},
      {"a year in a label", table_of({{"Census 2020, 12", "Upon, 75"}, {"Water, 32", "Were, 5"}, {"When, 6", "Flow, 7"}},
                                     2, 3),
       false},
      {"contents table", contents_table(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_index_columns_table(c.table), c.rejected) << c.what;
}

TEST(TableVettingTest, MarkersAndSingleWords) {
  // A marker is one to three digits closed by a dot or a bracket; four digits, no closing sign, no
  // digit or a letter all fail.
  for (const char* yes : {"1.", "12)", "123."}) EXPECT_TRUE(is_numbered_marker(yes)) << yes;
  for (const char* no : {".", "1234.", "1", "a."}) EXPECT_FALSE(is_numbered_marker(no)) << no;
  EXPECT_TRUE(is_single_word_cell(" word "));
  EXPECT_FALSE(is_single_word_cell("two words"));
  // Digits alone are a figure, not a word, however short the cell; spaces around a word, as above,
  // do not count.
  EXPECT_FALSE(is_single_word_cell("12345"));
}

TEST(TableVettingTest, RunningHeadersAreFourFifthsRepeated) {
  std::vector<common::TextItem> items;
  for (int i = 0; i < 5; ++i) items.push_back(text_at("Head " + std::to_string(i), 10.0f * i, 780));
  // A blank item. It must drop out of the count: with it, four repeated heads would be 4 of 6 and
  // fall short of four fifths.
  items.push_back(text_at("   ", 0, 0));
  auto t = table_of({{"a"}}, 1, 1);
  // Index 99 lies past the end of the items and has to be skipped, neither read nor counted.
  t.item_indices = {0, 1, 2, 3, 4, 5, 99};
  RunningEdgeKeys keys;
  // Three of the five heads are known, 60 percent, which is not enough; the fourth brings it to
  // exactly 80 percent, and the limit itself counts as reached.
  for (int i = 0; i < 3; ++i) keys.insert(running_edge_key(items[i]));
  EXPECT_FALSE(is_running_header_table(items, t, keys));
  keys.insert(running_edge_key(items[3]));
  EXPECT_TRUE(is_running_header_table(items, t, keys));
  // Without any repeated keys nothing can be a running header, whatever the table holds.
  EXPECT_FALSE(is_running_header_table(items, t, {}));
}

TEST(TableVettingTest, EdgeKeysRoundHalvesAwayFromZero) {
  // The key holds doubled coordinates: 10.25 becomes 20.5 and rounds to 21, -10.25 becomes -20.5
  // and rounds to -21. Rounding halves to even would give 20 and -20. The value 10.25 is exact in
  // binary, so the half is a true half. The spaces around the text are dropped.
  const auto k = running_edge_key(text_at(" Page header ", 10.25f, -10.25f));
  EXPECT_EQ(k.text, "Page header");
  EXPECT_EQ(k.x2, 21);
  EXPECT_EQ(k.y2, -21);
  // Converting NaN or a value out of range straight to an integer is undefined in C++, so the
  // helper must settle these first: NaN gives 0, and values too large or too small stop at the
  // ends of the range.
  EXPECT_EQ(round_to_i32(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(round_to_i32(1e10f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(round_to_i32(-1e10f), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace folioscan::markdown
