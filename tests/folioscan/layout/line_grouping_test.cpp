// Lines of one column and of several: the line-building rules as a table of
// cases, the content-order check, and the multi-column dealing and orders.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "folioscan/layout/layout_items.h"
#include "folioscan/layout/multi_column.h"
#include "folioscan/layout/newspaper_evidence.h"
#include "folioscan/layout/side_by_side_runs.h"
#include "folioscan/layout/single_column.h"

namespace folioscan::layout {
namespace {

using testing::add_column;
using testing::line_texts;
using testing::word;

common::TextItem bold(common::TextItem it) {
  it.bold = true;
  return it;
}

TEST(SingleColumn, LineBuildingRules) {
  struct Case {
    const char* name;
    std::vector<common::TextItem> items;
    std::size_t lines;
  };
  common::TextItem sup = word("2", 160, 104);
  sup.rise = 4;
  common::TextItem other_page = word("b", 200, 100, 2);
  // "alpha" runs 100..125; the next item starts 35 or 40 after its end.
  const std::vector<Case> cases = {
      {"superscript joins", {word("base", 100, 100), sup}, 1},
      {"0.4 below joins at the left edge", {word("alpha", 100, 100), word("beta", 100, 99.6f)}, 1},
      {"1 below at the left edge", {word("alpha", 100, 100), word("beta", 104, 99)}, 2},
      {"3 below", {word("alpha", 100, 100), word("beta", 200, 97)}, 2},
      {"other page", {word("a", 100, 100), other_page}, 2},
      {"gap within the limit", {word("alpha", 100, 100), word("three words here yes", 160, 100)}, 1},
      {"wide gap, capital initial", {word("alpha beta", 100, 100), word("Three words here yes", 190, 100)}, 1},
      {"wide gap, lowercase initial", {word("alpha beta", 100, 100), word("three words here yes", 190, 100)}, 2},
      {"wide gap, short line", {word("alpha", 100, 100), word("three words here yes", 190, 100)}, 1},
      {"wide gap after bold",
       {bold(word("Alpha Beta", 100, 100)), word("Three words here yes", 190, 100)},
       2},
      {"d above 0.5, 9 back", {word("alpha", 100, 100), word("gamma", 200, 100), word("x", 191, 99)}, 1},
      {"d above 0.5, 11 back", {word("alpha", 100, 100), word("gamma", 200, 100), word("x", 189, 99)}, 2},
      {"d at most 0.5, 11 back", {word("alpha", 100, 100), word("gamma", 200, 100), word("x", 189, 99.5f)}, 1},
      {"a row's rest written after the next row's start",
       {word("alpha", 100, 100), word("next row", 100, 88), word("delta", 130, 100)},
       2},
      {"a row's baseline again, but left of its end",
       {word("alpha", 100, 100), word("next row", 100, 88), word("delta", 110, 100)},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = group_single_column(c.items, 0.25f, false);
    EXPECT_EQ(lines.size(), c.lines);
    std::size_t items = 0;
    for (const auto& l : lines) {
      items += l.items.size();
      EXPECT_EQ(l.word_gap_ratio, 0.25f);
    }
    EXPECT_EQ(items, c.items.size());
  }
  EXPECT_TRUE(group_single_column({}, 0.1f, false).empty());
}

TEST(SingleColumn, AnIndexBetweenTwoPartsOfALineLeavesTheLineWhole) {
  // An integral's lower limit set 4 below the baseline by a move, in the
  // white between the words before and after it: the line goes on after
  // it, and it joins the line lowered by 4, as a script set by rise.
  const auto limit = group_single_column({word("Grain considerable", 100, 700), word("0", 192, 696, 1, 7),
                                          word("dx suggest than", 200, 700), word("general of record", 100, 686)},
                                         0.1f, false);
  EXPECT_EQ(line_texts(limit), (std::vector<std::string>{"Grain considerable|0|dx suggest than", "general of record"}));
  ASSERT_EQ(limit[0].items.size(), 3u);
  EXPECT_EQ(limit[0].y, 700);
  EXPECT_FLOAT_EQ(limit[0].items[1].rise, -4);
  struct Case {
    const char* name;
    std::vector<common::TextItem> items;
  };
  // Each of these stays three lines in content order.
  const std::vector<Case> cases = {
      {"a big operator under the line's end",
       {word("file shuffle.", 100, 700), word("S", 150, 695.6f), word("Of network", 170, 700)}},
      {"a cell of the row below", {word("A", 100, 700), word("1", 200, 688), word("B", 300, 700)}},
      {"a line of words between", {word("alpha", 100, 700), word("beta gamma", 130, 696), word("delta", 190, 700)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = group_single_column(c.items, 0.1f, false);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i].items.front().text, c.items[i].text);
  }
}

TEST(SingleColumn, LineKeepsTheKeyOfItsFirstItem) {
  const auto lines = group_single_column({word("a", 100, 100), word("b", 120, 101), word("c", 140, 102)}, 0.1f, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].y, 100);
  EXPECT_EQ(line_texts(lines), (std::vector<std::string>{"a|b|c"}));
}

TEST(SingleColumn, BottomUpContentOrderIsSorted) {
  // Four items keep their order; five with three upward jumps are sorted.
  std::vector<common::TextItem> four = {word("d", 10, 100), word("c", 10, 200), word("b", 10, 300), word("a", 10, 400)};
  EXPECT_EQ(line_texts(group_single_column(four, 0.1f, false)), (std::vector<std::string>{"d", "c", "b", "a"}));
  auto five = four;
  five.insert(five.begin(), word("e", 10, 50));
  EXPECT_EQ(line_texts(group_single_column(five, 0.1f, false)),
            (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(SingleColumn, RightToLeftLineReadsFromTheRight) {
  // Hebrew words as separate items; their texts are already in logical order.
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", olam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
  const auto lines = group_single_column({word(olam, 100, 100), word(shalom, 130, 100)}, 0.1f, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(line_texts(lines), (std::vector<std::string>{shalom + "|" + olam}));
}

// Two columns 72..272 and 312..512 (gutter 292).
const std::vector<ColumnSpan> kTwo = {{72, 292}, {292, 512}};

TEST(MultiColumn, SpanningItemsAndDealing) {
  // A heading of three items across both columns, gaps under 5.
  std::vector<common::TextItem> items = {word("A heading that runs", 100, 750), word("across the gutter", 198, 750),
                                 word("of the whole page", 286, 750), word("today", 374, 750)};
  add_column(items, 72, 700, 6, 12, "L");
  add_column(items, 312, 700, 6, 12, "R");
  // A single wide item overlapping both columns by more than 20.
  items.push_back(word("a footnote line that crosses the gutter", 200, 100));
  // An item left of every column and one overlapping both by 3.
  items.push_back(word("m", 0, 400));
  common::TextItem tiny = word("t", 289, 300);
  tiny.width = 6;
  items.push_back(tiny);
  const auto lines = group_multi_column(items, kTwo, 0.1f, 1, true, false);
  const auto texts = line_texts(lines);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "A heading that runs|across the gutter|of the whole page|today");
  EXPECT_EQ(texts.back(), "a footnote line that crosses the gutter");
  // Left column (with m and t) before the right column.
  const auto at = [&](const std::string& prefix) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].rfind(prefix, 0) == 0) return i;
    return texts.size();
  };
  EXPECT_LT(at("L5"), at("R0"));
  EXPECT_LT(at("m"), at("R0"));
  EXPECT_LT(at("t"), at("R0"));
}

TEST(MultiColumn, ARowWithAnItemOverTheGutterRunsAcrossIt) {
  // A page's foot line of separate fields, one of them over the gutter: the
  // white between two fields near the gutter is not the gutter's.
  std::vector<common::TextItem> items = {word("VerDate 2014", 72, 40), word("Jkt 250001", 150, 40),
                                         word("PO 00000", 262, 40), word("Frm 00001", 310, 40),
                                         word("Fmt 4702", 370, 40)};
  add_column(items, 72, 700, 6, 12, "L");
  add_column(items, 312, 700, 6, 12, "R");
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
  EXPECT_EQ(texts.back(), "VerDate 2014|Jkt 250001|PO 00000|Frm 00001|Fmt 4702");
  // A caption centred across the gutter, cut by its typesetter into runs
  // mid-word, one of them over the column boundary: one line across, read
  // after both columns whatever its width. Runs parted by a space stay
  // with their columns.
  for (const bool cut_mid_word : {true, false}) {
    SCOPED_TRACE(cut_mid_word ? "cut mid-word" : "parted by white");
    std::vector<common::TextItem> rows;
    add_column(rows, 72, 700, 6, 12, "L");
    add_column(rows, 312, 700, 6, 12, "R");
    const float joint = cut_mid_word ? 270 : 276;
    rows.push_back(word("Table 1: Share perce", 170, 600));
    rows.push_back(word(cut_mid_word ? "nt Cohort M" : "Cohort Main", joint, 600));
    const auto caption = line_texts(group_multi_column(rows, kTwo, 0.1f, 1, false, false));
    EXPECT_EQ(caption.back() == "Table 1: Share perce|nt Cohort M", cut_mid_word) << caption.back();
  }
}

TEST(MultiColumn, SideBySideLinesAreNotSpanning) {
  // Two column lines at one height with the gutter inside their gap.
  std::vector<common::TextItem> items = {word("left column line text here ok", 72, 700),
                                 word("right column line text here", 312, 700), word("more", 72, 688)};
  const auto lines = group_multi_column(items, kTwo, 0.1f, 1, true, false);
  EXPECT_EQ(line_texts(lines),
            (std::vector<std::string>{"left column line text here ok", "more", "right column line text here"}));
}

TEST(MultiColumn, AListMarkerOutOfTheRightColumnLeavesTheGutterWhite) {
  // Justified left lines end at 272; right lines start at 312 three points
  // lower, its list items' markers at 302. A marker's row lies within the
  // clustering height of a left line: its white of 30 is under most of the
  // gutter's 40 but opens at a shared start of the right column or at the
  // left column's edge. A word space of 8 at that edge is a spanning line's.
  struct Case {
    const char* name;
    std::size_t items;
    float spanning_gap;
  };
  for (const auto& c : {Case{"four items", 4, 0}, Case{"two items", 2, 0}, Case{"a spanning line", 2, 8}}) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> items;
    add_column(items, 72, 700, 16, 12, "L");
    add_column(items, 312, 697, 16 - c.items, 12, "R");
    for (std::size_t i = 0; i < c.items; ++i)
      items.push_back(word(std::to_string(i + 1) + ". item text runs on here and on", 302,
                           697 - 12.0f * static_cast<float>(16 - c.items + i)));
    if (c.spanning_gap > 0) {
      items.push_back(word(std::string(40, 's'), 72, 400));
      items.push_back(word("spanning words that run on and on", 272 + c.spanning_gap, 400));
    }
    const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
    ASSERT_GE(texts.size(), 16u);
    EXPECT_EQ(texts[15].substr(0, 3), "L15");
    EXPECT_EQ(texts[16].substr(0, 2), "R0");
    EXPECT_EQ(texts.back().find("spanning words") != std::string::npos, c.spanning_gap > 0) << texts.back();
  }
}

TEST(MultiColumn, RaggedLinesEndingTogetherByChanceAreNoColumnEdge) {
  // A ragged left column: five lines end at 272 by chance, four at its edge
  // at 292; the right column's lines start at 300, an indented paragraph's
  // first line at 310 on nearly the row of a left line ending at the edge.
  // Its white of 18 is most of the gutter measured from where the longest
  // lines end (not from 272), so the two lines stay in their columns.
  std::vector<common::TextItem> items;
  for (int i = 0; i < 12; ++i) {
    const std::size_t chars = i < 5 ? 40 : i < 8 || i == 11 ? 44 : 36;
    std::string t = "L" + std::to_string(i) + " ";
    while (t.size() < chars) t += "lorem ipsum ";
    t.resize(chars);
    items.push_back(word(t, 72, 700 - 12.0f * static_cast<float>(i)));
  }
  add_column(items, 300, 700, 10, 12, "R");
  items.push_back(word("Than the indented first line of R", 310, 700 - 12.0f * 11 + 2.5f));
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 23u);
  EXPECT_EQ(texts[11].substr(0, 3), "L11");
  EXPECT_EQ(texts[11].find('|'), std::string::npos);
  EXPECT_EQ(texts.back().substr(0, 4), "Than");
}

TEST(MultiColumn, NewspaperOrTabular) {
  // 20 and 25 lines: newspaper, each column read through.
  std::vector<common::TextItem> news;
  add_column(news, 72, 700, 20, 12, "L");
  add_column(news, 312, 700, 25, 12, "R");
  auto texts = line_texts(group_multi_column(news, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 45u);
  EXPECT_EQ(texts[19].substr(0, 3), "L19");
  EXPECT_EQ(texts[20].substr(0, 2), "R0");
  // Three lines each: tabular; rows at one height become one line.
  std::vector<common::TextItem> tab;
  add_column(tab, 72, 700, 3, 12, "L");
  add_column(tab, 312, 700, 3, 12, "R");
  texts = line_texts(group_multi_column(tab, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].substr(0, 3), "L0 ");
  EXPECT_NE(texts[0].find("|R0 "), std::string::npos);
  // An empty column makes it tabular unless forced.
  std::vector<common::TextItem> one_sided;
  add_column(one_sided, 72, 700, 20, 12, "L");
  EXPECT_EQ(group_multi_column(one_sided, kTwo, 0.1f, 1, false, false).size(), 20u);
}

TEST(MultiColumn, ColumnsOfProseAreReadOneAfterTheOther) {
  // Three short columns, the last ending in a figure's axis labels: each
  // holds a run of full lines of words, so they are read one after another.
  const std::vector<ColumnSpan> three = {{50, 215}, {215, 380}, {380, 545}};
  std::vector<common::TextItem> prose;
  add_column(prose, 55, 700, 12, 12, "A", 1, 32);
  add_column(prose, 220, 700, 14, 12, "B", 1, 32);
  add_column(prose, 385, 700, 6, 12, "C", 1, 32);
  for (int i = 0; i < 7; ++i) prose.push_back(word(std::to_string(70 - 10 * i), 470, 620 - 12.0f * i));
  auto texts = line_texts(group_multi_column(prose, three, 0.1f, 1, false, false));
  EXPECT_EQ(texts[11].substr(0, 3), "A11");
  EXPECT_EQ(texts[12].substr(0, 2), "B0");
  // Names beside their prices are no columns of prose: each row is read whole.
  std::vector<common::TextItem> prices;
  for (int i = 0; i < 12; ++i) {
    prices.push_back(word("Domaine de Montvac Melodine " + std::to_string(2000 + i), 72, 700 - 14.0f * i));
    prices.push_back(word(std::to_string(8 + i) + " \u20AC", 460, 700 - 14.0f * i));
  }
  texts = line_texts(group_multi_column(prices, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0], "Domaine de Montvac Melodine 2000|8 \u20AC");
}

TEST(MultiColumn, FootnotesUnderTheColumnsAreReadAfterThem) {
  // Two full columns of prose, and under them short notes set small that
  // fit the left column's width: read after the right column, not between
  // the columns. A small line that starts with no marker (a caption's last
  // line), a note beside the right column's text and notes under each
  // column (each column's own) stay where they stand.
  struct Case {
    const char* name;
    const char* first_note;
    float top;  // the notes' first baseline
    bool under_right_too;
    bool after_columns;
  };
  const Case cases[] = {
      {"notes under both columns", "1 A note set small", 500, false, true},
      {"raised marker", "\u00B9A note set small", 500, false, true},
      {"no marker", "A line set small", 500, false, false},
      {"beside the right column's text", "1 A note set small", 560, false, false},
      {"notes under each column", "1 A note set small", 500, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> items;
    add_column(items, 72, 700, 12, 12, "L");
    add_column(items, 320, 700, 16, 12, "R");
    for (int i = 0; i < 2; ++i) {
      common::TextItem note = word(i == 0 ? c.first_note : "2 Another note", 72, c.top - 9.0f * i, 1, 8);
      items.push_back(note);
    }
    if (c.under_right_too) items.push_back(word("3 A note of the right column", 320, c.top, 1, 8));
    const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
    ASSERT_EQ(texts.size(), c.under_right_too ? 31u : 30u);
    EXPECT_EQ(texts[12].substr(0, 2) == "R0", c.after_columns) << texts[12];
    EXPECT_EQ(texts[28] == c.first_note, c.after_columns) << texts[28];
  }
}

TEST(MultiColumn, ANoteAcrossTheColumnsWrapsItsLastWordsIntoTheLeftOne) {
  // The first note is set across both columns; its wrapped line, and the
  // next note, fall within the left column's width. Read with the notes
  // after the columns, the wrapped line ends its note, not the left column.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 12, 12, "L");
  add_column(items, 320, 700, 16, 12, "R");
  const std::string wide = "1 A note set small across both columns of the page, so long that its words run";
  items.push_back(word(wide, 72, 500, 1, 8));
  items.push_back(word("over", 72, 491, 1, 8));
  items.push_back(word("2 Another note", 72, 482, 1, 8));
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 31u);
  EXPECT_EQ(texts[12].substr(0, 2), "R0");
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
            (std::vector<std::string>{wide, "over", "2 Another note"}));
}

TEST(MultiColumn, AFormulasLimitsOnLinesOfTheirOwnLeaveAColumnOfProseWhole) {
  // A short last page of ragged columns on one row grid; the right column's
  // first lines are parted by an integral's limits set on lines of their
  // own. Its full lines still make a run, so the columns are read in turn.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 8, 14, "L");
  add_column(items, 312, 700, 1, 14, "R");
  items.push_back(word("1", 400, 693));
  add_column(items, 312, 686, 1, 14, "R");
  items.push_back(word("0", 400, 682));
  add_column(items, 312, 672, 1, 14, "R");
  add_column(items, 312, 658, 1, 14, "S", 1, 12);
  add_column(items, 312, 644, 1, 14, "T");
  add_column(items, 312, 630, 2, 14, "U", 1, 10);
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
  ASSERT_GE(texts.size(), 9u);
  EXPECT_EQ(texts[7].substr(0, 2), "L7");
  EXPECT_EQ(texts[8].substr(0, 2), "R0");
}

TEST(MultiColumn, WordsBrokenDownTheColumnsMakeThemReadOneAfterTheOther) {
  // The last page of three columns, four short rows each on one baseline
  // grid: too few and too short lines for the other tests, but words broken
  // at line ends go on in the next line of their column.
  const std::vector<ColumnSpan> three = {{50, 215}, {215, 380}, {380, 545}};
  const std::vector<std::vector<std::string>> texts = {
      {"rapid when esti-", "mate. Suggest", "monthly grain.", "About it de-"},
      {"tected Dan. Com-", "mittee distri-", "bution global.", "such in consid-"},
      {"erable network", "2023 than 2014.", "Appear more", "and fluid layer."}};
  std::vector<common::TextItem> items;
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t r = 0; r < 4; ++r)
      items.push_back(word(texts[c][r], 55.0f + 165.0f * static_cast<float>(c), 700.0f - 12.0f * static_cast<float>(r)));
  const auto lines = line_texts(group_multi_column(items, three, 0.1f, 1, false, false));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[1], "mate. Suggest");
  EXPECT_EQ(lines[4], "tected Dan. Com-");
  // Without the broken words the rows are read across, as a table's.
  for (auto& it : items)
    if (!it.text.empty() && it.text.back() == '-') it.text.back() = '.';
  EXPECT_EQ(group_multi_column(items, three, 0.1f, 1, false, false).size(), 4u);

  // A column of prose breaking three words down it beside a short column
  // of a heading, a line and a chart's labels on the same rows.
  const std::vector<std::string> prose = {"Design global offer gen-", "eral evening traffic com-", "mon about U.S. local",
                                          "common threshold environmen-", "tal by. Circuit effect"};
  const std::vector<std::string> short_column = {"Narrow", "Before observed baffle", "30", "20", "Figure 1: the chart"};
  std::vector<common::TextItem> two;
  for (std::size_t r = 0; r < prose.size(); ++r) {
    const float y = 700.0f - 12.0f * static_cast<float>(r);
    two.push_back(word(prose[r], 72, y));
    two.push_back(word(short_column[r], 312, y));
  }
  const auto read = line_texts(group_multi_column(two, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(read.size(), 10u);
  EXPECT_EQ(read[1], "eral evening traffic com-");
  EXPECT_EQ(read[5], "Narrow");

  // A short last page: the left column's last line breaks a word that the
  // right column's first line, on the heading's row, goes on with.
  const std::vector<common::TextItem> last = {
      word("2 Offer", 72, 774), word("tain clearly model by were", 312, 774),
      word("Provide factor response", 72, 750), word("information report structure", 312, 761),
      word("oxygen model period. Cer-", 72, 736), word("partly when.", 312, 747)};
  EXPECT_EQ(line_texts(group_multi_column(last, kTwo, 0.1f, 1, false, false)),
            (std::vector<std::string>{"2 Offer", "Provide factor response", "oxygen model period. Cer-",
                                      "tain clearly model by were", "information report structure", "partly when."}));
}

TEST(MultiColumn, SentencesRunningOnDownShortColumnsMakeThemReadOneAfterTheOther) {
  struct Case {
    const char* name;
    std::vector<common::TextItem> items;
    std::vector<std::string> read;
  };
  const std::vector<Case> cases = {
      // The top of a page: a heading and two lines on the left, the
      // sentence going on at the right column's head.
      {"from a column's foot into the next one's head",
       {word("Process Implementation Also", 72, 760), word("monthly be 2014. Layer certain by which", 312, 760),
        word("Distribution Kelvin crystal be and follow", 72, 746), word("1998. Fluid only optical estimate were", 312, 748),
        word("metal March information circuit channel", 72, 736), word("Response rapid the appear.", 312, 736)},
       {"Process Implementation Also", "Distribution Kelvin crystal be and follow",
        "metal March information circuit channel", "monthly be 2014. Layer certain by which",
        "1998. Fluid only optical estimate were", "Response rapid the appear."}},
      // A full column's last body line, notes below it, and the one line
      // of the next column.
      {"from the end of a column's run, its notes below",
       {word("Detected water over have has Kelvin model", 72, 760), word("remain those.", 312, 760),
        word("variance considerable. Before thermal", 72, 748), word("suggest autumn and material stage", 72, 736),
        word("appear, morning energy cable independently", 72, 724), word("1 Quoted revised source archive.", 72, 700)},
       {"Detected water over have has Kelvin model", "variance considerable. Before thermal",
        "suggest autumn and material stage", "appear, morning energy cable independently",
        "1 Quoted revised source archive.", "remain those."}},
      // Both columns going on from line to line in lower case.
      {"down every column",
       {word("certain structure record", 72, 760), word("Coefficient first", 312, 760),
        word("p.m. river management", 72, 748), word("characteristic, has baffle", 312, 748),
        word("each remain.", 72, 736), word("stage U.S.", 312, 736)},
       {"certain structure record", "p.m. river management", "each remain.", "Coefficient first",
        "characteristic, has baffle", "stage U.S."}},
      // Names and values: no sentence goes on, so the rows are read whole.
      {"a list of names and values",
       {word("Domaine de Montvac Melodine", 72, 760), word("10 \u20AC", 312, 760),
        word("Chateau Lafleur Grand Vin", 72, 748), word("12 \u20AC", 312, 748)},
       {"Domaine de Montvac Melodine|10 \u20AC", "Chateau Lafleur Grand Vin|12 \u20AC"}},
      // A caption across the page whose word is cut at the gutter: one row.
      {"a line cut at the gutter",
       {word("Table 2: Deaths South I", 150, 500), word("ncome Urban Alpha Median", 300, 500)},
       {"Table 2: Deaths South I|ncome Urban Alpha Median"}},
      // Lower case down one column only is no evidence.
      {"one column running on beside short rows",
       {word("Total revenue of the year", 72, 760), word("Reported", 312, 760),
        word("in thousands of units", 72, 748), word("Audited", 312, 748)},
       {"Total revenue of the year|Reported", "in thousands of units|Audited"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line_texts(group_multi_column(c.items, kTwo, 0.1f, 1, false, false)), c.read);
  }
}

TEST(MultiColumn, ARunningHeadAndAFootLineCutAtTheGutterAreReadWhole) {
  // Two lines in each column, read in turn, under a running head and over
  // a foot line whose words the gutter parts: each is one line across the
  // columns, the head before them and the foot after.
  const std::vector<common::TextItem> items = {
      word("Federal Register", 212, 750), word("/ Vol. 85, No. 152 / Proposed Rules", 296, 750),
      word("(5) In the Operating Procedures,", 72, 289), word("Inoperative paragraph with the", 320, 289),
      word("replace the existing Trim", 72, 280), word("in figure 4 to paragraph (h)(5).", 320, 280),
      word("VerDate Sep 2014 Jkt 250001", 156, 20), word("PO 00000 Frm 00010", 296, 20)};
  EXPECT_EQ(line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false)),
            (std::vector<std::string>{"Federal Register|/ Vol. 85, No. 152 / Proposed Rules",
                                      "(5) In the Operating Procedures,", "replace the existing Trim",
                                      "Inoperative paragraph with the", "in figure 4 to paragraph (h)(5).",
                                      "VerDate Sep 2014 Jkt 250001|PO 00000 Frm 00010"}));
  // Headings atop both columns leave the gutter's white between them.
  const std::vector<common::TextItem> heads = {
      word("1 Introduction", 72, 750), word("3 Results", 312, 750),
      word("lithium metal anodes promise twice", 72, 720), word("tantalum doping gave the longest", 312, 720),
      word("the energy of graphite anodes", 72, 708), word("life although gallium was close", 312, 708)};
  const auto read = line_texts(group_multi_column(heads, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(read.size(), 6u);
  EXPECT_EQ(read[0], "1 Introduction");
  EXPECT_EQ(read[3], "3 Results");
}

TEST(MultiColumn, ColumnsWithoutASharedRowAreReadOneAfterTheOther) {
  // The headings of a price list in two columns whose tables were taken
  // out: no line stands on a row of the other column's, so reading by rows
  // would only interleave them by height.
  const std::vector<common::TextItem> headings = {word("Whites 12.5CL", 72, 700), word("Reds 12.5CL", 72, 560),
                                                  word("Roses 12.5CL", 312, 708), word("Sparkling 12.5CL", 312, 590)};
  EXPECT_EQ(line_texts(group_multi_column(headings, kTwo, 0.1f, 1, false, false)),
            (std::vector<std::string>{"Whites 12.5CL", "Reds 12.5CL", "Roses 12.5CL", "Sparkling 12.5CL"}));
}

// A line of the given items (text, x), at y.
TextLine line_of(std::initializer_list<std::pair<std::string, float>> parts, float y) {
  TextLine l;
  l.y = y;
  l.page = 1;
  for (const auto& [text, x] : parts) l.items.push_back(word(text, x, y));
  return l;
}

TEST(SideBySideRuns, TwoBlocksInAColumnAreReadOneAfterTheOther) {
  // A figure's two sub-captions under a caption line that runs into the
  // second: four lines parted at 443, the left parts ending at 430, then a
  // last line of the left block alone.
  std::vector<TextLine> lines = {line_of({{"(a) one unit.(b) a network of", 310}}, 700),
                                 line_of({{"aa inputs are", 365}, {"bb network nodes", 443}}, 690),
                                 line_of({{"aa weights get", 360}, {"bb are red the", 443}}, 680),
                                 line_of({{"aa each input", 365}, {"bb are gray", 443}}, 670),
                                 line_of({{"aa summed up", 370}, {"bb is blue.", 443}}, 660),
                                 line_of({{"aa applied.", 320}}, 650),
                                 line_of({{"Fig. 1: a caption across the column", 310}}, 630)};
  EXPECT_EQ(line_texts(read_side_by_side_runs(lines)),
            (std::vector<std::string>{"(a) one unit.(b) a network of", "aa inputs are", "aa weights get", "aa each input",
                                      "aa summed up", "aa applied.", "bb network nodes", "bb are red the",
                                      "bb are gray", "bb is blue.", "Fig. 1: a caption across the column"}));
  // Labels beside figures, ragged left parts, or two parted lines only,
  // keep their rows.
  const std::vector<std::vector<TextLine>> kept = {
      {line_of({{"Income total", 310}, {"12.5 8.0", 443}}, 690), line_of({{"Deaths total", 310}, {"13.5 9.0", 443}}, 680),
       line_of({{"Births total", 310}, {"14.5 7.0", 443}}, 670)},
      {line_of({{"aa inputs are", 365}, {"bb network nodes", 443}}, 690),
       line_of({{"aa weights", 360}, {"bb are red the", 443}}, 680),
       line_of({{"aa each", 365}, {"bb are gray", 443}}, 670)},
      {line_of({{"aa inputs are", 365}, {"bb network nodes", 443}}, 690),
       line_of({{"aa weights get", 360}, {"bb are red the", 443}}, 680)}};
  for (const auto& rows : kept) EXPECT_EQ(line_texts(read_side_by_side_runs(rows)), line_texts(rows));
}

TEST(MultiColumn, TabularMergeComparesWithTheRowsFirstLine) {
  std::vector<common::TextItem> items = {word("a", 72, 100), word("b", 312, 98), word("c", 150, 96)};
  const auto lines = group_multi_column(items, kTwo, 0.1f, 1, false, false);
  EXPECT_EQ(line_texts(lines), (std::vector<std::string>{"a|b", "c"}));
}

TEST(MultiColumn, NewspaperRunsCutOffInAColumnStayInIt) {
  std::vector<common::TextItem> items = {word("Title of the page", 200, 760)};
  add_column(items, 72, 700, 20, 12, "L");
  add_column(items, 312, 700, 20, 12, "R");
  // A short run cut off below the left column's main run (text under a
  // table in the column) is read with the left column.
  add_column(items, 72, 300, 2, 12, "N");
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 43u);
  EXPECT_EQ(texts.front(), "Title of the page");
  EXPECT_EQ(texts[21].substr(0, 2), "N0");
  EXPECT_EQ(texts[23].substr(0, 2), "R0");
}

TEST(MultiColumn, NewspaperHeadOfAColumnPrecedesItsBody) {
  // The right column starts with four lines above a figure, its main run
  // below it: the head is read after the left column, before the right body.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 30, 12, "L");
  add_column(items, 312, 700, 4, 12, "H");
  add_column(items, 312, 560, 18, 12, "R");
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 52u);
  EXPECT_EQ(texts[0].substr(0, 2), "L0");
  EXPECT_EQ(texts[30].substr(0, 2), "H0");
  EXPECT_EQ(texts[34].substr(0, 2), "R0");
}

TEST(MultiColumn, ATitlesWrappedLineOverOneColumnSpansWithTheTitle) {
  // A centred title across the gutter wraps; its second line stands over
  // the right column, above both columns' text, which start lines apart. It
  // follows the title, not the left column.
  struct Case {
    const char* name;
    float x, y, size;
    bool follows;
  };
  for (const auto& c : {Case{"wrapped line", 315, 734, 22.8f, true}, Case{"of another size", 315, 734, 16, false},
                        Case{"outside the title's width", 400, 734, 22.8f, false},
                        Case{"too far below", 315, 722, 22.8f, false}}) {
    std::vector<common::TextItem> items = {word("Coefficient Official for Considerable", 180, 762, 1, 22.8f),
                                           word("Simple", c.x, c.y, 1, c.size)};
    add_column(items, 72, 680, 20, 15, "L");
    add_column(items, 312, 700, 20, 15, "R");
    const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
    ASSERT_GE(texts.size(), 2u) << c.name;
    EXPECT_EQ(texts[0], "Coefficient Official for Considerable") << c.name;
    EXPECT_EQ(texts[1] == "Simple", c.follows) << c.name;
  }
}

TEST(MultiColumn, HeadsOfColumnsCutByTheirOwnTablesStayWithTheirColumns) {
  // A table in each column at other heights: the left body starts at 560,
  // the right one at 610. Each head is read with its column, not as a band
  // above both.
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 5, 12, "H");
  add_column(items, 72, 560, 20, 12, "L");
  add_column(items, 312, 700, 3, 12, "G");
  add_column(items, 312, 610, 20, 12, "R");
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 48u);
  EXPECT_EQ(texts[4].substr(0, 2), "H4");
  EXPECT_EQ(texts[5].substr(0, 2), "L0");
  EXPECT_EQ(texts[25].substr(0, 2), "G0");
  EXPECT_EQ(texts[28].substr(0, 2), "R0");
}

TEST(MultiColumn, ThreeColumnsWhoseBodiesStartApartAreReadWhole) {
  // A heading over the first column's body, two lines and a heading over
  // the second's, the third full from the top: each column read from its
  // head down. A title above them, narrow enough to sit in the middle
  // column, stands alone at its height and comes first.
  const std::vector<ColumnSpan> three = {{50, 215}, {215, 380}, {380, 545}};
  std::vector<common::TextItem> items = {word("Title of the page", 250, 740)};
  add_column(items, 55, 700, 1, 12, "A", 1, 32);
  add_column(items, 55, 650, 12, 12, "B", 1, 32);
  add_column(items, 220, 700, 2, 12, "C", 1, 32);
  add_column(items, 220, 640, 1, 12, "D", 1, 32);
  add_column(items, 220, 600, 10, 12, "E", 1, 32);
  add_column(items, 385, 700, 8, 12, "F", 1, 32);
  std::string firsts;
  for (const auto& t : line_texts(group_multi_column(items, three, 0.1f, 1, false, false)))
    if (firsts.empty() || firsts.back() != t[0]) firsts += t[0];
  EXPECT_EQ(firsts, "TABCDEF");
}

TEST(MultiColumn, ThreeColumnsOfProseKeepTheRunsCutOffInThem) {
  // The first column's text stands above and below a float set in it (the
  // float's items gone to a table); the third column holds two full lines
  // and a paragraph's short end. Each column is read whole, the run below
  // the float with its column, and the short column as a column.
  const std::vector<ColumnSpan> three = {{50, 215}, {215, 380}, {380, 545}};
  std::vector<common::TextItem> items = {word("Title of the page", 250, 740)};
  add_column(items, 55, 700, 10, 12, "A", 1, 32);
  add_column(items, 55, 520, 4, 12, "B", 1, 32);
  add_column(items, 220, 700, 18, 12, "C", 1, 32);
  add_column(items, 385, 700, 2, 12, "D", 1, 32);
  items.push_back(word("E end.", 385, 676));
  std::string firsts;
  for (const auto& t : line_texts(group_multi_column(items, three, 0.1f, 1, false, false)))
    if (firsts.empty() || firsts.back() != t[0]) firsts += t[0];
  EXPECT_EQ(firsts, "TABCDE");
}

TEST(MultiColumn, ShortLinesAboveThreeColumnsAndWordlessFeetAreNoColumnText) {
  // A heading over a table's head, narrow enough to be dealt to the middle
  // column, and the head's first cell left in the first column below it:
  // read by height. A lone label cut off at the first column's foot
  // follows the columns instead of ending the first column's text.
  const std::vector<ColumnSpan> three = {{50, 215}, {215, 380}, {380, 545}};
  std::vector<common::TextItem> items = {word("Hcosts continued", 250, 752), word("Icell", 55, 730)};
  add_column(items, 55, 700, 10, 12, "A", 1, 32);
  items.push_back(word("Label", 55, 520));
  add_column(items, 220, 700, 12, 12, "C", 1, 32);
  add_column(items, 385, 700, 12, 12, "D", 1, 32);
  std::string firsts;
  for (const auto& t : line_texts(group_multi_column(items, three, 0.1f, 1, false, false)))
    if (firsts.empty() || firsts.back() != t[0]) firsts += t[0];
  EXPECT_EQ(firsts, "HIACDL");
}

TEST(MultiColumn, ACaptionAcrossThePageCutsTheColumnsIntoBands) {
  // Columns above a float across the page, its caption, columns below: the
  // upper columns are read, then the caption, then the lower columns. Two
  // or three columns alike.
  for (const std::vector<ColumnSpan>& spans :
       {kTwo, std::vector<ColumnSpan>{{50, 215}, {215, 380}, {380, 545}}}) {
    SCOPED_TRACE(spans.size());
    std::vector<common::TextItem> items;
    const char upper[] = "ABC", lower[] = "DEG";
    for (std::size_t c = 0; c < spans.size(); ++c) {
      add_column(items, spans[c].first + 5, 700, 10, 12, std::string(1, upper[c]), 1, 30);
      add_column(items, spans[c].first + 5, 520, 10, 12, std::string(1, lower[c]), 1, 30);
    }
    items.push_back(word("Figure 1: a caption set across the whole width of the page here", 100, 560));
    std::string firsts;
    for (const auto& t : line_texts(group_multi_column(items, spans, 0.1f, 1, false, false)))
      if (firsts.empty() || firsts.back() != t[0]) firsts += t[0];
    EXPECT_EQ(firsts, spans.size() == 2 ? "ABFDE" : "ABCFDEG");
  }
}

TEST(MultiColumn, WhiteAcrossEveryColumnCutsBandsWhereTwoColumnsGoOnBelow) {
  // A table across the page, read on its own, leaves white across every
  // column. Where two columns go on below it, the columns above it are read
  // first; where only one goes on (the other ended beside a float in the
  // first), that column is read whole before the next; so it is when the
  // other holds only a footnote at its foot, no column going on beside it.
  // A caption under the float, set in one column above its text, does not
  // make the columns below start apart.
  const std::vector<ColumnSpan> three = {{50, 215}, {215, 380}, {380, 545}};
  struct Case {
    const char* name;
    std::vector<ColumnSpan> spans;
    std::string lower;  // the text below the white, one letter per column from the first
    const char* order;
    bool footnote = false;  // a line "N" at the second column's foot, 60 below the lower text
    bool caption = false;   // a line "F" in the second column, 30 above the lower text
  };
  const Case cases[] = {
      {"three columns, two go on", three, "DE", "ABCDE"},
      {"two columns, both go on", kTwo, "DE", "ABDE"},
      {"two columns, the first goes on", kTwo, "A", "AB"},
      {"two columns, the first goes on, a footnote under the second", kTwo, "A", "ABN", true},
      {"three columns, two go on under a caption over the second", three, "DE", "ABCDEF", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<common::TextItem> items;
    const char upper[] = "ABC";
    for (std::size_t k = 0; k < c.spans.size(); ++k)
      add_column(items, c.spans[k].first + 5, 700, 10, 12, std::string(1, upper[k]), 1, 30);
    for (std::size_t k = 0; k < c.lower.size(); ++k)
      add_column(items, c.spans[k].first + 5, 480, 4, 12, std::string(1, c.lower[k]), 1, 30);
    if (c.footnote) add_column(items, c.spans[1].first + 5, 384, 1, 12, "N", 1, 30);
    if (c.caption) add_column(items, c.spans[1].first + 5, 510, 1, 12, "F", 1, 30);
    std::string firsts;
    for (const auto& t : line_texts(group_multi_column(items, c.spans, 0.1f, 1, false, false)))
      if (firsts.empty() || firsts.back() != t[0]) firsts += t[0];
    EXPECT_EQ(firsts, c.order);
  }
}

TEST(MultiColumn, BandAboveTheColumnsIsReadColumnByColumn) {
  // Under a title, an abstract in the left column beside a caption in the
  // right one, then the two bodies: the band reads the abstract whole, then
  // the caption, and is not interleaved line by line.
  std::vector<common::TextItem> items = {word("Title of the page across both columns", 150, 780)};
  add_column(items, 72, 750, 6, 12, "A");
  add_column(items, 312, 744, 3, 12, "C");
  add_column(items, 72, 600, 25, 12, "L");
  add_column(items, 312, 600, 25, 12, "R");
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, false, false));
  ASSERT_EQ(texts.size(), 60u);
  EXPECT_EQ(texts[0].substr(0, 5), "Title");
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(texts[1 + i].substr(0, 1), "A") << i;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(texts[7 + i].substr(0, 1), "C") << i;
  EXPECT_EQ(texts[10].substr(0, 2), "L0");
  EXPECT_EQ(texts[35].substr(0, 2), "R0");
}

TEST(MultiColumn, RightToLeftNewspaperReadsTheRightColumnFirst) {
  std::vector<common::TextItem> items;
  add_column(items, 72, 700, 20, 12, "L");
  add_column(items, 312, 700, 20, 12, "R");
  const auto texts = line_texts(group_multi_column(items, kTwo, 0.1f, 1, true, true));
  EXPECT_EQ(texts.front().substr(0, 2), "R0");
  EXPECT_EQ(texts[20].substr(0, 2), "L0");
}

TEST(MultiColumn, NewspaperTest) {
  auto lines = [](std::size_t n, float top, float leading) {
    std::vector<TextLine> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({{}, top - leading * static_cast<float>(i), 1, 0.1f});
    return out;
  };
  EXPECT_FALSE(is_newspaper_layout({lines(30, 700, 12)}, {{0, 100}}));
  EXPECT_FALSE(is_newspaper_layout({lines(4, 700, 12), lines(30, 700, 12)}, kTwo));
  EXPECT_TRUE(is_newspaper_layout({lines(20, 700, 12), lines(25, 700, 12)}, kTwo));
  // 15 and 30 lines at the same heights: the shorter column's lines match.
  EXPECT_TRUE(is_newspaper_layout({lines(15, 700, 12), lines(30, 700, 12)}, kTwo));
  EXPECT_FALSE(is_newspaper_layout({lines(15, 706, 12), lines(30, 700, 12)}, kTwo));
  // A narrow sidebar of 6 widely spaced lines beside 30 body lines.
  const std::vector<ColumnSpan> sidebar = {{0, 170}, {170, 520}};
  EXPECT_TRUE(is_newspaper_layout({lines(6, 700, 60), lines(30, 700, 12)}, sidebar));
  EXPECT_FALSE(is_newspaper_layout({lines(6, 700, 20), lines(30, 700, 12)}, sidebar));
}

}  // namespace
}  // namespace folioscan::layout
