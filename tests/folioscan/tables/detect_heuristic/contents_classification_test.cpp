// Whether a grid of cell texts reads as a table of contents, and the
// inline-leader index test it relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_heuristic/contents_classification.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// Two columns: a title, then a page cell.
CellGrid two_columns(const std::vector<std::string>& titles, const std::vector<std::string>& pages) {
  // Both lists are walked by the length of titles, and pages is indexed without a check, so pages
  // must have at least as many entries as titles. Extra pages are dropped.
  CellGrid g;
  for (std::size_t i = 0; i < titles.size(); ++i) g.push_back({titles[i], pages[i]});
  return g;
}

// Each grid goes through is_contents_table on its own, and the case name is printed on a mismatch,
// so one failing case does not hide the ones after it. Many cases are near twins of another that
// differ in one property, so the twin that flips after a change shows which condition moved.
TEST(ContentsClassificationTest, Cases) {
  struct Case {
    const char* name;
    CellGrid grid;
    bool want;
  };
  // Two cases share these titles so that only the page column differs: 3, 8, 15, 22 is accepted,
  // while 3, 8, 8, 22 is refused although every title is still numbered.
  const std::vector<std::string> numbered = {"1. Scope of work", "2. Terms", "3. Design notes", "4. Tests"};
  // Evidence in the titles and in the pages makes up for each other. Over the run 1 to 5, five
  // single words are refused but phrases pass; the same single words pass over 1, 3, 4, 9, 12, and
  // numbered ones pass over 2 to 6. Three unnumbered phrases over 3, 8, 15 fail, yet pass once the
  // page cells read ...3, ...8, ...15. When loosening a rule, look at the refused twin too.
  const std::vector<Case> cases = {
      {"empty", {}, false},
      {"numbered rows with dot leaders",
       {{"1", "Introduction ......."}, {"2", "Methods ......."}, {"3", "Results ......."}, {"4", "Outlook ......."}},
       true},
      {"a leader cell right of a title", {{"Scope", "......", "4"}, {"Terms", "x", "y"}, {"a", "b", "c"}}, true},
      {"a leader cell with no title to its left", {{"......", "Scope", "4"}, {"Terms", "x", "y"}, {"a", "b", "c"}},
       false},
      {"numbered titles over rising pages", two_columns(numbered, {"3", "8", "15", "22"}), true},
      {"a repeated page value", two_columns(numbered, {"3", "8", "8", "22"}), false},
      // A short contents list of numbered headings: sections share pages.
      {"headings numbered in order sharing a page", two_columns({"1 Define", "2 Thermal While"}, {"2", "2"}), true},
      {"headings in order, a leader split off into the page cell",
       two_columns({"1 Were Recent Variance has", "2 And Circuit Experimental", "2.1 Fully Profile Steady ........"},
                   {"2", "2", ".. 3"}),
       true},
      {"a leader of dots set apart, split off into the page cell",
       two_columns({"1 Were Recent Variance has", "2 And Circuit Experimental", "2.1 Fully Profile . . . . . ."},
                   {"2", "2", ". . 3"}),
       true},
      {"headings out of order sharing a page", two_columns({"2 Define", "1 Thermal While"}, {"2", "2"}), false},
      {"titles without numbers", two_columns({"Scope of work", "Terms", "Design", "Tests"}, {"3", "8", "15", "22"}),
       false},
      {"dotted section numbers in titles",
       two_columns({"Scope 1.1", "Terms 1.2", "Design 2.1", "Tests 2.2"}, {"3", "8", "15", "22"}), true},
      {"a leader run into the page stands in for numbers",
       two_columns({"Scope of work", "Terms of use", "Design notes"}, {"...3", "...8", "...15"}), true},
      {"without the leader the titles need numbers",
       two_columns({"Scope of work", "Terms of use", "Design notes"}, {"3", "8", "15"}), false},
      {"a roman page value", two_columns({"1. Preface", "2. Scope of work"}, {"iv", "7"}), true},
      {"single-word titles over an unbroken run",
       two_columns({"Scope", "Terms", "Design", "Tests", "Notes"}, {"1", "2", "3", "4", "5"}), false},
      {"phrases over an unbroken run",
       two_columns({"Scope of work", "Terms of use", "Design notes", "Test plan", "Notes on data"},
                   {"1", "2", "3", "4", "5"}),
       true},
      {"numbered single-word titles over an unbroken run",
       two_columns({"1 Scope", "2 Terms", "3. Design", "4 Tests", "4.1 Notes"}, {"2", "3", "4", "5", "6"}), true},
      {"numbers that are no section numbers",
       two_columns({"1234 Scope", "1.2.3.4.5.6.7 Terms", "Design 3", "Tests", "Notes"}, {"2", "3", "4", "5", "6"}),
       false},
      {"single words over a broken run",
       two_columns({"Scope", "Terms", "Design", "Tests", "Notes"}, {"1", "3", "4", "9", "12"}), true},
      {"a long list whose first row has no page",
       two_columns({"Contents", "Scope", "Terms", "Design", "Tests"}, {"", "3", "4", "9", "12"}), false},
      {"a long list falling back",
       two_columns({"Scope", "Terms", "Design", "Tests", "Notes"}, {"12", "9", "7", "4", "2"}), false},
      {"numbered sections over page numbers",
       {{"1.1 Scope", "x", "3"}, {"1.2 Terms", "x", "4"}, {"2.1 Design", "x", "7"}, {"2.2 Tests", "x", "9"}}, true},
      {"numbered sections over words",
       {{"1.1 Scope", "x", "see"}, {"1.2 Terms", "x", "a"}, {"2.1 Design", "x", "b"}, {"2.2 Tests", "x", "c"}}, false},
      {"four columns without entries or sections",
       {{"1. Scope of work", "a", "b", "3"}, {"2. Terms", "a", "b", "8"}, {"3. Design", "a", "b", "15"}}, false},
      {"one row", {{"1. Scope of work", "3"}}, false},
      {"rows of figures whose last column rises",
       {{"", "1996", "1993"}, {"France", "51", "48"}, {"Germany", "53", "49"}, {"Italy", "40", "50"},
        {"Spain", "45", "52"}, {"Sweden", "60", "58"}},
       false},
      {"titles ending in figures over a short rising list",
       two_columns({"1. Region 12", "2. Region 14", "3. Region 20"}, {"21", "24", "30"}), false},
      {"the same figures behind dot leaders still read as entries",
       two_columns({"Chapter 12", "Chapter 14", "Chapter 20"}, {"...21", "...24", "...30"}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_contents_table(c.grid), c.want) << c.name;
}

TEST(ContentsClassificationTest, InlineLeaderIndex) {
  // Blanks around the dots matter, since "Scope...4" is refused. Words before the leader are not
  // required, but a bare number there is refused, as in "12 ... 4". After the leader a list of
  // pages or a currency sign passes, while a roman numeral, nothing at all, or words following the
  // number do not.
  const std::pair<const char*, bool> cases[] = {
      {"Scope ... 4", true},         {"Scope...4", false},        {"... 4", true},
      {"12 ... 4", false},           {"Scope ..... 12, 14", true}, {"Scope ... $4", true},
      {"Scope ... iv", false},       {"Scope ...", false},        {"Scope ... 4 and 5", false},
  };
  for (const auto& [text, want] : cases) {
    // Four non-empty cells, one of them the case: a quarter is enough.
    const CellGrid g{{text, "a"}, {"b", "c"}};
    // The other three cells hold neither dots nor digits, so the answer follows from the case's
    // text alone.
    EXPECT_EQ(is_inline_leader_index(g), want) << text;
  }
  // All the cells match here, a share of 1, and the answer is still no: the count of cells matters
  // as well as the share.
  EXPECT_FALSE(is_inline_leader_index({{"Scope ... 4", "Terms ... 5", "Design ... 9"}}));  // three cells only
  // Through the classification too.
  EXPECT_TRUE(is_contents_table({{"Scope ... 4", "a"}, {"b", "c"}}));
}

// new_detected_table is given positions, cells and item indices but no flag, so is_contents_table
// has to come from the cells. Both calls pass the same positions and indices, which leaves the
// cells as the only cause of the different answers.
TEST(ContentsClassificationTest, EveryNewTableCarriesTheAnswer) {
  // Three rows of two cells, to agree with the three row positions and two column positions passed
  // along with them.
  const CellGrid contents{{"1. Scope of work", "3"}, {"2. Terms", "8"}, {"3. Design notes", "15"}};
  EXPECT_TRUE(new_detected_table({72, 495}, {700, 684, 668}, contents, {0, 1, 2}).is_contents_table);
  // The same shape as above, but with a word at the top of the last column, unnumbered names, and
  // figures that fall from 120 to 95.
  const CellGrid figures{{"Region", "Units"}, {"North", "120"}, {"South", "95"}};
  EXPECT_FALSE(new_detected_table({72, 495}, {700, 684, 668}, figures, {0, 1, 2}).is_contents_table);
}

}  // namespace
}  // namespace folioscan::tables::detect_heuristic
