// Clip, width and gap predicates, the page origin shift, and the steps of the
// oversized-numeral repair.
#include "folioscan/fonts/item_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folioscan/fonts/font_fixtures.h"
#include "folioscan/fonts/overlong_numerals.h"

namespace folioscan::extractor {
namespace {

TextItem item(float x, float y, float w, float h, float rotation = 0) {
  TextItem it;
  it.x = x, it.y = y, it.width = w, it.height = h, it.rotation = rotation;
  it.measured_width = true;
  return it;
}

TEST(ItemPredicates, OutsideClip) {
  using clip_boundaries::item_outside_clip;
  const ItemClip right{1, 152.5f, 0, 300, 100}, near{1, 152.4f, 0, 300, 100}, below{1, 0, 0, 300, 47.5f};
  const TextItem it = item(100, 50, 50, 10);
  EXPECT_TRUE(item_outside_clip(it, right));
  EXPECT_FALSE(item_outside_clip(it, near));
  EXPECT_TRUE(item_outside_clip(it, below));
  EXPECT_FALSE(item_outside_clip(it, ItemClip{0, 152.5f, 0, 300, 100}));
  for (float r : {-30.0f, 45.0f, 315.0f}) EXPECT_TRUE(item_outside_clip(item(100, 50, 50, 10, r), right)) << r;
  for (float r : {46.0f, 90.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(item_outside_clip(item(100, 50, 50, 10, r), right)) << r;
  }
  TextItem unmeasured = it, empty = item(100, 50, 0, 10), nan_y = item(100, NAN, 50, 10), image = it;
  unmeasured.measured_width = false;
  image.kind = TextItemKind::Image;
  for (const auto& i : {unmeasured, empty, nan_y, image}) EXPECT_FALSE(item_outside_clip(i, right));
  std::vector<TextItem> items{it, it};
  std::vector<ItemClip> clips{right, near};
  EXPECT_FALSE(clip_boundaries::keep_item_in_clip(0, items, clips));
  EXPECT_TRUE(clip_boundaries::keep_item_in_clip(1, items, clips));
}

TEST(ItemPredicates, SeparateClips) {
  using clip_boundaries::in_separate_clips;
  const TextItem a = item(10, 10, 50, 10), b = item(120, 10, 50, 10);
  const ClipBox left{0, 0, 100, 100};
  EXPECT_FALSE(in_separate_clips(a, left, b, ClipBox{100.005f, 0, 200, 100}));
  EXPECT_TRUE(in_separate_clips(a, left, b, ClipBox{100.02f, 0, 200, 100}));
  EXPECT_TRUE(in_separate_clips(b, ClipBox{100.02f, 0, 200, 100}, a, left));
  EXPECT_FALSE(in_separate_clips(a, left, b, std::nullopt));
  EXPECT_FALSE(in_separate_clips(a, left, item(250, 10, 50, 10), ClipBox{100.02f, 0, 200, 100}));
}

TEST(ItemPredicates, WidthMatchesAdvance) {
  auto b = folioscan::testing::one_font_pdf();
  b.set(4, "[500 0 -500 /Name 500.0]");
  auto doc = folioscan::testing::open_pdf(b);
  auto arr = *doc.object({4, 0});
  EXPECT_TRUE(width_matches_advance(arr.at(0), 5.0f, 10));
  EXPECT_FALSE(width_matches_advance(arr.at(0), 7.2f, 10));
  EXPECT_TRUE(width_matches_advance(arr.at(0), 4.0f, 10));
  EXPECT_TRUE(width_matches_advance(arr.at(4), 5.0f, 10));
  for (std::size_t i : {1, 2, 3, 5}) EXPECT_FALSE(width_matches_advance(arr.at(i), 5.0f, 10)) << i;
}

TEST(ItemPredicates, SpaceAllowedBetween) {
  using word_gaps::space_allowed_between;
  struct Case {
    std::optional<char32_t> p, n;
    bool want;
  };
  const Case cases[] = {
      {U'a', U'b', true},     {U'a', U',', false},    {U'a', 0x2019, false}, {0x4E2D, U'a', false},
      {0xAC00, U'a', true},   {0x05D0, U'a', false},  {U'a', 0x00A0, false}, {std::nullopt, U'a', false},
      {U'a', std::nullopt, false}, {U')', U'a', true}, {U'a', 0x00BB, false}, {U'a', U'(', true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(space_allowed_between(c.p, c.n), c.want) << (c.p ? int(*c.p) : -1) << " " << (c.n ? int(*c.n) : -1);
  }
}

TEST(ItemPredicates, ShiftPageOrigin) {
  std::vector<TextItem> items{item(100, 200, 10, 10)};
  std::vector<PageRect> rects{PageRect{1, 2, 3, 4, 1}};
  std::vector<PageSegment> segs{PageSegment{0, 0, 10, 10, 1, 1}};
  shift_page_origin(0, 0, 612, 792, items, rects, segs, PageRotation::Upright);
  EXPECT_EQ(items[0].x, 100);
  shift_page_origin(10, 20, 612, 792, items, rects, segs, PageRotation::Ccw);
  EXPECT_EQ(items[0].x, 80);
  EXPECT_EQ(items[0].y, 210);
  EXPECT_EQ(rects[0].x, -19);
  EXPECT_EQ(rects[0].width, 3);
  EXPECT_EQ(segs[0].x2, -10);
  EXPECT_EQ(segs[0].y2, 20);
  shift_page_origin(10, 20, 612, 792, items, rects, segs, PageRotation::Cw);
  EXPECT_EQ(items[0].x, 100);
  EXPECT_EQ(items[0].y, 200);
  EXPECT_STREQ(page_rotation_name(PageRotation::Ccw), "Ccw");
}

TEST(OverlongNumerals, ObjectWindows) {
  using overlong_numerals::object_byte_window;
  using W = overlong_numerals::ObjectWindow;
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
