// The steps of the oversized-numeral repair over one object: its byte window,
// form BBox candidates and the object stream of a compressed object.
#include "folioscan/intake/overlong_numeral_objects.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/font_fixtures.h"

namespace folioscan::intake::overlong_numerals {
namespace {

TEST(OverlongNumerals, ObjectWindows) {
  using W = ObjectWindow;
  const std::vector<std::uint64_t> offsets{100, 300};
  EXPECT_EQ(object_byte_window(0, 1000, offsets, {5, 100}), (W{5, 100, 300}));
  EXPECT_EQ(object_byte_window(0, 1000, offsets, {6, 300}), (W{6, 300, 1000}));
  EXPECT_EQ(object_byte_window(0, 100000, {100, 1000}, {7, 1000}), (W{7, 1000, 66536}));
  EXPECT_FALSE(object_byte_window(0, 1000, offsets, {8, 1000}));
}

TEST(OverlongNumerals, BBoxCandidatesAndObjectStreams) {
  auto b = folioscan::testing::one_font_pdf();
  b.set_stream(4, "/Type /XObject /Subtype /Form /BBox 12 0 R", "");
  b.set_stream(5, "/Type /XObject /Subtype /Form /BBox 6 0 R", "");
  b.set(6, "[0 0 10 10]");
  b.set_stream(7, "/Type /XObject /Subtype /Image /BBox 12 0 R", "");
  b.set(8, "<< /Subtype /Form /BBox 12 0 R >>");
  b.set_stream(9, "/Type /XObject /Subtype 10 0 R /BBox 12 0 R", "");
  b.set(10, "/Form");
  b.set_stream(11, "/Type /XObject /Subtype 13 0 R /BBox 12 0 R", "");  // 13 missing: counts as a form
  auto doc = folioscan::testing::open_pdf(b);
  auto cand = [&](std::uint32_t n) { return filter_bbox_candidates(doc, *doc.object({n, 0})); };
  EXPECT_EQ(cand(4), 12u);
  EXPECT_FALSE(cand(5));
  EXPECT_FALSE(cand(7));
  EXPECT_FALSE(cand(8));
  EXPECT_EQ(cand(9), 12u);
  EXPECT_EQ(cand(11), 12u);
  EXPECT_FALSE(lookup_integer_entry(doc, 4));  // an uncompressed object
  EXPECT_FALSE(lookup_integer_entry(doc, 999));
}

}  // namespace
}  // namespace folioscan::intake::overlong_numerals
