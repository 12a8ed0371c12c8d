// The upright test, the page origin shift, and the steps of the
// oversized-numeral repair.
#include "folioscan/fonts/item_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folioscan/fonts/font_fixtures.h"
#include "folioscan/fonts/overlong_numerals.h"

namespace folioscan::extractor {
namespace {

// Tests geometric helpers for page items, then the steps that repair oversized numerals in a PDF.
// The geometry tests build items with this helper and check the rotation limits and the in-place
// shift of items, rectangles and segments. The repair tests check which byte range is taken for an
// object, which form XObjects count as candidates through their /BBox, and that a lookup of an
// integer entry may find nothing.
TextItem item(float x, float y, float w, float h, float rotation = 0) {
  TextItem it;
  it.x = x, it.y = y, it.width = w, it.height = h, it.rotation = rotation;
  it.measured_width = true;
  return it;
}

TEST(ItemPredicates, UprightRotations) {
  // The limits belong to the accepted range: 45 and 315 are upright, 46 and 314 are not. NaN, in
  // the list below, must be refused as well.
  for (float r : {0.0f, -30.0f, 45.0f, 315.0f, 360.0f, -360.0f}) EXPECT_TRUE(is_upright_rotation(r)) << r;
  for (float r : {46.0f, 90.0f, 180.0f, 314.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(is_upright_rotation(r)) << r;
  }
}

TEST(ItemPredicates, ShiftPageOrigin) {
  std::vector<TextItem> items{item(100, 200, 10, 10)};
  std::vector<PageRect> rects{PageRect{1, 2, 3, 4, 1}};
  std::vector<PageSegment> segs{PageSegment{0, 0, 10, 10, 1, 1}};
  shift_page_origin(0, 0, 612, 792, items, rects, segs, PageRotation::Upright);
  EXPECT_EQ(items[0].x, 100);
  // With Ccw the origin (10, 20) moves x by -20 and y by +10, so item (100, 200) goes to (80,
  // 210). Rectangles and segment ends move alike, and sizes stay the same.
  shift_page_origin(10, 20, 612, 792, items, rects, segs, PageRotation::Ccw);
  EXPECT_EQ(items[0].x, 80);
  EXPECT_EQ(items[0].y, 210);
  EXPECT_EQ(rects[0].x, -19);
  EXPECT_EQ(rects[0].width, 3);
  EXPECT_EQ(segs[0].x2, -10);
  EXPECT_EQ(segs[0].y2, 20);
  // The shift works in place on the values left by the Ccw call. Cw moves x by +20 and y by -10,
  // the exact opposite, so the item returns to its start.
  shift_page_origin(10, 20, 612, 792, items, rects, segs, PageRotation::Cw);
  EXPECT_EQ(items[0].x, 100);
  EXPECT_EQ(items[0].y, 200);
}

TEST(OverlongNumerals, ObjectWindows) {
  using overlong_numerals::object_byte_window;
  using W = overlong_numerals::ObjectWindow;
  const std::vector<std::uint64_t> offsets{100, 300};
  // A window runs from the object's offset to the next known offset, here 100 to 300; the last
  // object runs to the end of the data at 1000.
  EXPECT_EQ(object_byte_window(0, 1000, offsets, {5, 100}), (W{5, 100, 300}));
  EXPECT_EQ(object_byte_window(0, 1000, offsets, {6, 300}), (W{6, 300, 1000}));
  // With no later offset the window stops 65536 bytes after its start, 1000 + 65536 = 66536, and
  // not at the end of the data. The next case starts at the very end and has no window.
  EXPECT_EQ(object_byte_window(0, 100000, {100, 1000}, {7, 1000}), (W{7, 1000, 66536}));
  EXPECT_FALSE(object_byte_window(0, 1000, offsets, {8, 1000}));
}

TEST(OverlongNumerals, BBoxCandidatesAndObjectStreams) {
  auto b = folioscan::testing::one_font_pdf();
  // Object 12 is never set, so this form's /BBox reference leads nowhere. That makes the form a
  // candidate, and the filter returns the missing object's number.
  b.set_stream(4, "/Type /XObject /Subtype /Form /BBox 12 0 R", "");
  b.set_stream(5, "/Type /XObject /Subtype /Form /BBox 6 0 R", "");
  b.set(6, "[0 0 10 10]");
  b.set_stream(7, "/Type /XObject /Subtype /Image /BBox 12 0 R", "");
  // This has the right entries but is a plain dictionary and not a stream, so it is refused.
  b.set(8, "<< /Subtype /Form /BBox 12 0 R >>");
  // The subtype is given by reference and must be resolved to /Form before the form can be
  // accepted.
  b.set_stream(9, "/Type /XObject /Subtype 10 0 R /BBox 12 0 R", "");
  b.set(10, "/Form");
  b.set_stream(11, "/Type /XObject /Subtype 13 0 R /BBox 12 0 R", "");  // 13 missing: counts as a form
  auto doc = folioscan::testing::open_pdf(b);
  auto cand = [&](std::uint32_t n) { return overlong_numerals::filter_bbox_candidates(doc, *doc.object({n, 0})); };
  EXPECT_EQ(cand(4), 12u);
  EXPECT_FALSE(cand(5));
  EXPECT_FALSE(cand(7));
  EXPECT_FALSE(cand(8));
  EXPECT_EQ(cand(9), 12u);
  EXPECT_EQ(cand(11), 12u);
  EXPECT_FALSE(overlong_numerals::lookup_integer_entry(doc, 4));  // an uncompressed object
  EXPECT_FALSE(overlong_numerals::lookup_integer_entry(doc, 999));
}

}  // namespace
}  // namespace folioscan::extractor
