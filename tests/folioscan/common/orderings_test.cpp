// Total order of floats and the stability of our sorts, short and long lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "folioscan/common/float_orderings.h"

namespace folioscan::common {
namespace {

// Ascending, the ten values must come out as -NaN, -inf, -1, two -0.0, two +0.0, 1, inf, NaN.
TEST(TotalOrder, PlacesEveryPattern) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> v = {nan, 1.0f, -0.0f, 0.0f, -inf, inf, -nan, -1.0f, 0.0f, -0.0f};
  sort_f32_asc(v);
  EXPECT_TRUE(std::signbit(v[0]) && std::isnan(v[0]));
  EXPECT_EQ(v[1], -inf);
  EXPECT_EQ(v[2], -1.0f);
  // -0.0 == 0.0 holds, so the comparison alone cannot tell the zeros apart; the sign bit does.
  EXPECT_TRUE(std::signbit(v[3]) && v[3] == 0.0f);
  EXPECT_TRUE(std::signbit(v[4]) && v[4] == 0.0f);
  EXPECT_TRUE(!std::signbit(v[5]) && v[5] == 0.0f);
  EXPECT_EQ(v[8], inf);
  EXPECT_TRUE(!std::signbit(v[9]) && std::isnan(v[9]));
  sort_f32_desc(v);
  EXPECT_TRUE(!std::signbit(v[0]) && std::isnan(v[0]));
  EXPECT_TRUE(!std::signbit(v[4]) && v[4] == 0.0f);  // +0.0 before -0.0 descending
  std::vector<double> d = {0.0, -0.0, 0.5};
  sort_f64_desc(d);
  EXPECT_EQ(d[0], 0.5);
  EXPECT_FALSE(std::signbit(d[1]));
  EXPECT_TRUE(std::signbit(d[2]));
}

TEST(StableSort, KeepsInputOrderOfEqualKeysInShortAndLongLists) {
  for (std::size_t n : {0u, 1u, 7u, 20u, 21u, 333u, 5000u}) {
    // Seeded with the length, so a failing length fails again with the same data.
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<std::pair<int, std::size_t>> v;
    // The second member is the input position. With only ten different keys, long lists are full
    // of ties, and in a stable result positions must rise within each key.
    for (std::size_t i = 0; i < n; ++i) v.emplace_back(static_cast<int>(rng() % 10), i);
    stable_sort(v, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < v.size(); ++i) {
      ASSERT_LE(v[i - 1].first, v[i].first) << n;
      if (v[i - 1].first == v[i].first) {
        ASSERT_LT(v[i - 1].second, v[i].second) << n;
      }
    }
  }
}

TEST(StableSort, FloatKeyedPairsWithNaNKeys) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::pair<float, int>> v;
  // Every third key is NaN, 34 of the 100; the others run from 0 to 6 and repeat.
  for (int i = 0; i < 100; ++i) v.emplace_back(i % 3 == 0 ? nan : static_cast<float>(i % 7), i);
  sort_f32_keyed_asc(v);
  for (std::size_t i = 1; i < v.size(); ++i) {
    // Plain < is false whenever a NaN takes part and would pass in any order, so neighbours are
    // compared with total_less.
    ASSERT_FALSE(total_less(v[i].first, v[i - 1].first));
  }
  EXPECT_TRUE(std::isnan(v.back().first));
}

TEST(StableSort, SurvivesAnOrderingThatIsNotStrictWeak) {
  // A plain "<=" is no strict weak order; the sort must still terminate in range.
  std::vector<int> v(1000, 1);
  // With all values equal, each element claims to come before every other. No order can be
  // expected, only that the sort returns with its elements still counted.
  stable_sort(v, [](int a, int b) { return a <= b; });
  EXPECT_EQ(v.size(), 1000u);
}

// The value is doubled and cut towards zero: 10.4 gives 20.8 and cell 20, 10.6 gives 21.2 and cell
// 21. So -0.3 and 0.3 share cell 0, where rounding down would give -1. NaN becomes 0 and too large
// a value stops at the largest int.
TEST(HalfPointCell, GroupsNearEdges) {
  EXPECT_EQ(half_point_cell(10.2f), 20);
  EXPECT_EQ(half_point_cell(10.4f), 20);
  EXPECT_EQ(half_point_cell(10.6f), 21);
  EXPECT_EQ(half_point_cell(-0.3f), 0);
  EXPECT_EQ(half_point_cell(0.3f), 0);
  EXPECT_EQ(half_point_cell(-0.6f), -1);
  EXPECT_EQ(half_point_cell(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(half_point_cell(3e9f), 2147483647);
}

}  // namespace
}  // namespace folioscan::common
