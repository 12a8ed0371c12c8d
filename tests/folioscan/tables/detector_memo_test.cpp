// The detector memo: fingerprints that tell apart calls differing in any one
// input the detectors read, results handed over once, and the bound on what
// is kept.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/detected_table.h"
#include "folioscan/tables/detector_memo.h"

namespace folioscan::tables {
namespace {

using common::DetectedTable;
using common::TextItem;
using folioscan::testing::test_item;

// Pins down the contract between the two call fingerprints and the memo that keeps detector
// results under them. The tests build a fingerprint from items and call arguments, hand it to keep
// with a page and an item count, and look for the same result through take or take_or_detect. Each
// test that needs a memo makes its own, so page numbers and byte counts start from nothing. This
// helper returns new items at each call, so equal fingerprints have to come from equal content and
// not from a shared object.
std::vector<TextItem> two_items() { return {test_item("Alpha", 72, 700, 25), test_item("Beta", 172, 700, 20)}; }

// The positions are fixed and match those of two_items, so tables made here differ only in their
// text. That lets a test tell by one cell whether a result was kept or freshly detected.
DetectedTable one_cell_table(std::string text) {
  return new_detected_table({72, 172}, {700}, {{std::move(text)}}, {0});
}

// Works by single changes against two base fingerprints: one input is altered, the rest stay as
// they were, and the result must differ from the base. A detector input left out of a fingerprint
// would let the memo return tables found for other data.
TEST(DetectorMemoTest, FingerprintsChangeWithEveryInputTheDetectorsRead) {
  const auto items = two_items();
  const std::vector<common::PageLine> segments{{72, 710, 300, 710, 1}};
  const auto line_base = line_call_fingerprint(items, segments, 1, true, true);
  const auto heuristic_base = heuristic_call_fingerprint(items, 10, false, 300);
  // Without this check the inequalities below would prove little, since a fingerprint that
  // differed on every call would pass them all.
  EXPECT_EQ(line_call_fingerprint(two_items(), segments, 1, true, true), line_base);
  EXPECT_EQ(heuristic_call_fingerprint(two_items(), 10, false, 300), heuristic_base);
  // take gets a page and a fingerprint but no name of a detector, so the two kinds must differ
  // even on the same items.
  EXPECT_FALSE(heuristic_base == line_base);

  // One row for each item field; a field newly read by a detector needs its own row here, or
  // leaving it out of the fingerprint goes unnoticed.
  struct Case {
    const char* what;
    std::function<void(TextItem&)> change;
  };
  // Several rows set a value that could pass for "nothing": content id 0 and black fill must still
  // differ from what test_item leaves in place. The x row moves 72 by only 0.001, so rounding
  // positions to whole points or hundredths would fail it.
  const Case cases[] = {
      {"text", [](TextItem& it) { it.text += " "; }},
      {"text moved between items", [](TextItem& it) { it.text = "AlphaB"; }},
      {"font", [](TextItem& it) { it.font = "Times"; }},
      {"font resource", [](TextItem& it) { it.font_resource = "F1"; }},
      {"kind", [](TextItem& it) { it.kind = common::TextItemKind::FormField; }},
      {"uri", [](TextItem& it) { it.uri = "u"; }},
      {"marked content", [](TextItem& it) { it.mcid = 0; }},
      {"weight", [](TextItem& it) { it.font_weight = 700; }},
      {"fill", [](TextItem& it) { it.fill_color = common::Rgb{0, 0, 0}; }},
      {"stroke", [](TextItem& it) { it.stroke_color = common::Rgb{0, 0, 1}; }},
      {"x", [](TextItem& it) { it.x += 0.001f; }},
      {"width", [](TextItem& it) { it.width += 1; }},
      {"height", [](TextItem& it) { it.height += 1; }},
      {"rotation", [](TextItem& it) { it.rotation = 90; }},
      {"size", [](TextItem& it) { it.font_size = 11; }},
      {"page", [](TextItem& it) { it.page = 2; }},
      {"rise", [](TextItem& it) { it.rise = 1; }},
      {"render mode", [](TextItem& it) { it.render_mode = 3; }},
      {"measured", [](TextItem& it) { it.measured_width = false; }},
      {"remapped", [](TextItem& it) { it.symbols_remapped = true; }},
      {"bold", [](TextItem& it) { it.bold = true; }},
      {"italic", [](TextItem& it) { it.italic = true; }},
      {"underline", [](TextItem& it) { it.underline = true; }},
      {"strikethrough", [](TextItem& it) { it.strikethrough = true; }},
      {"pitch", [](TextItem& it) { it.monospace = common::kFixedPitch; }},
      {"bold evidence", [](TextItem& it) { it.bold_evidence = 3; }},
  };
  // Both fingerprints are checked for each row, so they must cover the same item fields.
  for (const auto& c : cases) {
    // Starting from new items each time keeps the changes from adding up, so a failure points to
    // the one field named in the message.
    auto changed = two_items();
    c.change(changed[0]);
    EXPECT_FALSE(line_call_fingerprint(changed, segments, 1, true, true) == line_base) << c.what;
    EXPECT_FALSE(heuristic_call_fingerprint(changed, 10, false, 300) == heuristic_base) << c.what;
  }

  // Equal values with other bits are other inputs: the kept result is reused
  // only where the detector would see the very same bits.
  auto zero = two_items(), negative_zero = two_items();
  // Both y values leave the base value of 700, so the two lists are compared with each other. 0.0f
  // == -0.0f is true in C++, which means a fingerprint built on value comparison would fail here.
  zero[0].y = 0.0f;
  negative_zero[0].y = -0.0f;
  EXPECT_FALSE(heuristic_call_fingerprint(zero, 10, false, 300) ==
               heuristic_call_fingerprint(negative_zero, 10, false, 300));

  auto fewer = items;
  fewer.pop_back();
  EXPECT_FALSE(heuristic_call_fingerprint(fewer, 10, false, 300) == heuristic_base);
  // Segments are inputs of the line call only. One coordinate, then the page alone, then the whole
  // list is changed, with the copy reset in between so that the page change stands by itself.
  auto moved = segments;
  moved[0].y2 += 1;
  EXPECT_FALSE(line_call_fingerprint(items, moved, 1, true, true) == line_base);
  moved = segments;
  moved[0].page = 2;
  EXPECT_FALSE(line_call_fingerprint(items, moved, 1, true, true) == line_base);
  EXPECT_FALSE(line_call_fingerprint(items, {}, 1, true, true) == line_base);
  EXPECT_FALSE(line_call_fingerprint(items, segments, 2, true, true) == line_base);
  EXPECT_FALSE(line_call_fingerprint(items, segments, 1, false, true) == line_base);
  EXPECT_FALSE(line_call_fingerprint(items, segments, 1, true, false) == line_base);
  // From here the arguments of the heuristic call change one at a time, the first by just half a
  // unit, so cutting 10.5 down to 10 would be caught.
  EXPECT_FALSE(heuristic_call_fingerprint(items, 10.5f, false, 300) == heuristic_base);
  EXPECT_FALSE(heuristic_call_fingerprint(items, 10, true, 300) == heuristic_base);
  EXPECT_FALSE(heuristic_call_fingerprint(items, 10, false, 301) == heuristic_base);
}

// Two calls are kept on one page, one with a table and one with an empty list, and taken back one
// by one until the memo is empty.
TEST(DetectorMemoTest, AKeptResultIsHandedOverOnceToTheSameCallOnTheSamePage) {
  DetectorMemo memo;
  const auto items = two_items();
  const auto call = heuristic_call_fingerprint(items, 10, false, 300);
  const auto other = heuristic_call_fingerprint(items, 11, false, 300);
  memo.keep(1, 2, call, {one_cell_table("kept")});
  memo.keep(1, 2, other, {});
  EXPECT_EQ(memo.kept_calls(), 2u);
  EXPECT_TRUE(memo.holds_page(1));
  EXPECT_FALSE(memo.holds_page(2));
  // The fingerprint is the one kept for page 1, so this fails on the page alone. The failed take
  // must also leave the entry in place, as the next one succeeds.
  EXPECT_FALSE(memo.take(2, call).has_value());

  const auto found = memo.take(1, call);
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].cells, (std::vector<std::vector<std::string>>{{"kept"}}));
  // The first take removed the entry; a second one finds nothing, even though the other call is
  // still kept for this page.
  EXPECT_FALSE(memo.take(1, call).has_value());
  const auto nothing = memo.take(1, other);
  // A present but empty list means the detector ran and found no table, while no value means
  // nothing was kept. Mixing them up would either repeat the work or lose tables.
  ASSERT_TRUE(nothing.has_value());
  EXPECT_TRUE(nothing->empty());
  // Taking the last entry must also drop the page and give its bytes back, or the bound would fill
  // up with results already handed over.
  EXPECT_FALSE(memo.holds_page(1));
  EXPECT_EQ(memo.kept_calls(), 0u);
  EXPECT_EQ(memo.kept_table_bytes(), 0u);
}

TEST(DetectorMemoTest, ARenderedPageIsForgotten) {
  DetectorMemo memo;
  const auto call = heuristic_call_fingerprint(two_items(), 10, false, 300);
  memo.keep(1, 2, call, {one_cell_table(std::string(100, 'x'))});
  memo.keep(2, 2, call, {});
  // The cell text alone is 100 bytes, so the count has to include something beyond the characters.
  EXPECT_GT(memo.kept_table_bytes(), 100u);
  memo.forget_page(1);
  // Page 3 was never kept; forgetting it must change nothing.
  memo.forget_page(3);
  EXPECT_FALSE(memo.holds_page(1));
  EXPECT_TRUE(memo.holds_page(2));
  EXPECT_EQ(memo.kept_calls(), 1u);
  // Page 2 still holds its call, which shows that an empty result costs no table bytes.
  EXPECT_EQ(memo.kept_table_bytes(), 0u);
}

TEST(DetectorMemoTest, TablesPastTheBoundAreNotKeptButEmptyResultsAre) {
  DetectorMemo memo;
  // Two such texts already come to the bound, or one byte less if it is odd, and tables count for
  // more than their text. Page 3 therefore finds no room. What happens to page 2 is left
  // unchecked.
  const std::string cell(kMaxKeptTableBytes / 2, 'x');
  const auto items = two_items();
  for (std::uint32_t page = 1; page <= 3; ++page)
    memo.keep(page, 2, heuristic_call_fingerprint(items, 10, false, 300), {one_cell_table(cell)});
  EXPECT_TRUE(memo.holds_page(1));
  EXPECT_FALSE(memo.holds_page(3));
  EXPECT_LE(memo.kept_table_bytes(), kMaxKeptTableBytes);
  // The same page and call refused above are accepted with an empty list, since that adds no
  // bytes.
  memo.keep(3, 2, heuristic_call_fingerprint(items, 10, false, 300), {});
  EXPECT_TRUE(memo.holds_page(3));
}

// Counts how often the detector and the fingerprint are run, because the returned text alone would
// not show needless work.
TEST(DetectorMemoTest, TheDetectorRunsOnlyWhenNothingIsKept) {
  DetectorMemo memo;
  const auto items = two_items();
  const auto call = [&] { return heuristic_call_fingerprint(items, 10, false, 300); };
  int runs = 0;
  const auto detect = [&] {
    ++runs;
    return std::vector<DetectedTable>{one_cell_table("run")};
  };
  memo.keep(1, items.size(), call(), {one_cell_table("kept")});
  // A call on another number of items is not fingerprinted at all.
  int fingerprints = 0;
  const auto counted = [&] {
    ++fingerprints;
    return call();
  };
  // The item count given to keep was 2, so asking with 3 rules the page out before a fingerprint
  // is needed.
  EXPECT_FALSE(memo.may_hold(1, items.size() + 1));
  EXPECT_EQ(take_or_detect(&memo, 1, items.size() + 1, counted, detect)[0].cells[0][0], "run");
  EXPECT_EQ(fingerprints, 0);
  EXPECT_EQ(take_or_detect(&memo, 1, items.size(), counted, detect)[0].cells[0][0], "kept");
  EXPECT_EQ(fingerprints, 1);
  EXPECT_EQ(runs, 1);
  // The kept table went out in the call before, so the detector runs again. A null memo, as in the
  // next call, goes straight to detection too.
  EXPECT_EQ(take_or_detect(&memo, 1, items.size(), call, detect)[0].cells[0][0], "run");
  EXPECT_EQ(take_or_detect(nullptr, 1, items.size(), call, detect)[0].cells[0][0], "run");
  // The runs are the call with 3 items, the repeated call and the one without a memo; the kept
  // result added none.
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace folioscan::tables
