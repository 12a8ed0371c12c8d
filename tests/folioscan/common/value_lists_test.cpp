// Pairs ordered by their first member, near-duplicate removal and summed extents.
#include "folioscan/common/value_lists.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <unordered_map>

namespace folioscan::common {
namespace {

// The two pairs that start with 5 keep 9 before 6. Comparing whole pairs would swap them.
TEST(ValueLists, PairsByFirstKeepTiesInInputOrder) {
  std::vector<FloatPair> v = {{5, 9}, {3, 4}, {5, 6}};
  order_pairs_by_first(v);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].first, 3);
  EXPECT_EQ(v[1].second, 9);
  EXPECT_EQ(v[2].second, 6);
}

TEST(ValueLists, NearValuesAgainstTheLastKept) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> in, want;
  };
  // A value is dropped when it lies within 2 of the last one kept, 2.0 itself included. In the
  // third case 1.5 goes, 3.0 stays because it is measured from 0 and not from the dropped 1.5, and
  // 3.5 goes against 3.0.
  for (const Case& c : {Case{{}, {}}, Case{{1}, {1}}, Case{{0, 1.5f, 3.0f, 3.5f}, {0, 3.0f}}, Case{{0, 2.0f}, {0}},
                        Case{{0, 2.5f, 5.0f}, {0, 2.5f, 5.0f}}}) {
    auto v = c.in;
    dedup_near_values(v);
    EXPECT_EQ(v, c.want);
  }
  // The 1 is near the 0 and would be dropped, but the NaN is now the last value kept and no
  // distance to it counts as near.
  std::vector<float> with_nan = {0, nan, 1};
  dedup_near_values(with_nan);
  ASSERT_EQ(with_nan.size(), 3u) << "a NaN stays, and what follows it is compared with it";
  EXPECT_TRUE(std::isnan(with_nan[1]));
}

// Each entry adds its second value minus its first to the start: 20 + 5 gives 25, and with the
// first pair reversed -20 + 5 gives -15.
TEST(ValueLists, ExtentSumInSinglePrecision) {
  using Extents = std::map<std::uint32_t, std::pair<float, float>>;
  const struct {
    Extents extents;
    float start, want;
  } cases[] = {
      {{}, 5.0f, 5.0f},
      {{{1, {10, 30}}, {2, {0, 5}}}, 0.0f, 25.0f},
      {{{1, {30, 10}}, {2, {0, 5}}}, 0.0f, -15.0f},  // a negative extent counts with its sign
      // 2^24 + 1 is no float: each unit extent is lost, where double would give 2^24 + 2.
      {{{1, {0, 1}}, {2, {0, 1}}}, 16777216.0f, 16777216.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(map_extent_sum(c.extents, c.start), c.want) << c.start;
  // The same sum over a hashed map: 1 + (4 - 1.5) = 3.5.
  const std::unordered_map<std::uint32_t, std::pair<float, float>> hashed = {{7, {1.5f, 4.0f}}};
  EXPECT_EQ(map_extent_sum(hashed, 1.0f), 3.5f);
}

}  // namespace
}  // namespace folioscan::common
