// Code point counts of cmap subtables, well formed and cut short.
#include "folioscan/fonts/cmap_subtable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace folioscan::fonts {
namespace {

std::string be16s(std::initializer_list<std::uint16_t> v) {
  std::string out;
  for (auto x : v) out += {static_cast<char>(x >> 8), static_cast<char>(x & 0xFF)};
  return out;
}

TEST(CmapSubtable, CodePointCounts) {
  // Format 4: two segments, (0x20, 0x7E) and the closing (0xFFFF, 0xFFFF).
  std::string f4 = be16s({4, 0, 0, 4, 0, 0, 0}) + be16s({0x7E, 0xFFFF}) + be16s({0}) + be16s({0x20, 0xFFFF}) +
                   be16s({0, 1}) + be16s({0, 0});
  EXPECT_EQ(cmap_subtable_code_points(f4), 95u);
  std::string bad = be16s({4, 0, 0, 2, 0, 0, 0}) + be16s({0x40}) + be16s({0}) + be16s({0x50}) + be16s({0}) + be16s({0});
  EXPECT_EQ(cmap_subtable_code_points(bad), 0u);
  std::string f12 = be16s({12, 0, 0, 0, 0, 0, 0, 1}) + be16s({0, 0x41, 0, 0x5A, 0, 1});
  EXPECT_EQ(cmap_subtable_code_points(f12), 26u);
  EXPECT_EQ(cmap_subtable_code_points(be16s({6, 0})), 0u);
}

}  // namespace
}  // namespace folioscan::fonts
