// The two sides of a candidate column boundary, answered for many boundaries
// from one sort: items ordered by the side's key with prefix counts and
// prefix minimum and maximum y, so a valley costs two binary searches instead
// of a pass over every item.
#pragma once

#include <cstddef>
#include <vector>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

// A valley needs this many items on its smaller and on its larger side.
inline constexpr std::size_t kMinSmallerSide = 3;
inline constexpr std::size_t kMinLargerSide = 10;
// A smaller side made of this share of lone bullets is a list's markers.
inline constexpr double kListMarkerShare = 0.8;
// The sides must share this share of the narrow items' height.
inline constexpr float kMinSideOverlap = 0.3f;
// At most this many boundaries (so four columns) are kept.
inline constexpr std::size_t kMaxKeptValleys = 3;

// The trimmed text is one bullet character.
bool is_list_marker(const common::TextItem& it);

struct SideSummary {
  std::size_t count = 0;
  std::size_t markers = 0;
  float min_y = 0, max_y = 0;
};
struct SideCounts {
  SideSummary left, right;
};

class SideIndex {
 public:
  // With `by_midpoint` the left side holds midpoints at most c and the right
  // side midpoints above c; otherwise right edges at most c and x at least c.
  SideIndex(const ItemRefs& items, bool by_midpoint);
  SideCounts split(float c) const;

 private:
  struct Entry {
    float key;
    const common::TextItem* item;
  };
  struct Prefix {
    std::size_t markers;
    float min_y, max_y;
  };
  static std::vector<Prefix> running(const std::vector<Entry>& entries, bool from_back);

  bool by_midpoint_;
  std::vector<Entry> left_, right_;
  std::vector<Prefix> left_prefix_;   // [i] covers left_[0..i)
  std::vector<Prefix> right_suffix_;  // [i] covers right_[i..end)
};

}  // namespace folioscan::layout
