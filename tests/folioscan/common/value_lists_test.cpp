// Pairs ordered by their first member and near-duplicate removal.
#include "folioscan/common/value_lists.h"

#include <gtest/gtest.h>

#include <limits>

namespace folioscan::common {
namespace {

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
  for (const Case& c : {Case{{}, {}}, Case{{1}, {1}}, Case{{0, 1.5f, 3.0f, 3.5f}, {0, 3.0f}}, Case{{0, 2.0f}, {0}},
                        Case{{0, 2.5f, 5.0f}, {0, 2.5f, 5.0f}}}) {
    auto v = c.in;
    dedup_near_values(v);
    EXPECT_EQ(v, c.want);
  }
  std::vector<float> with_nan = {0, nan, 1};
  dedup_near_values(with_nan);
  ASSERT_EQ(with_nan.size(), 3u) << "a NaN stays, and what follows it is compared with it";
  EXPECT_TRUE(std::isnan(with_nan[1]));
}

}  // namespace
}  // namespace folioscan::common
