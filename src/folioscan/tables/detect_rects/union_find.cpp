/*
 * Keeps disjoint sets as trees of parent links, each element starting as its own root, and merges
 * them by rank.
 */
#include "folioscan/tables/detect_rects/detect_rects.h"

#include <numeric>

namespace folioscan::tables::detect_rects {

UnionFind::UnionFind(std::size_t n) : parent_(n), rank_(n, 0), size_(n, 1) {
  std::iota(parent_.begin(), parent_.end(), std::size_t{0});
}

// Both arguments must already be roots; the size is kept up to date only at the root returned.
std::size_t UnionFind::unite_roots(std::size_t ra, std::size_t rb) {
  if (ra == rb) return ra;
  const std::size_t total = size_[ra] + size_[rb];
  if (rank_[ra] < rank_[rb]) {
    parent_[ra] = rb;
    size_[rb] = total;
    return rb;
  }
  parent_[rb] = ra;
  size_[ra] = total;
  if (rank_[ra] == rank_[rb]) ++rank_[ra];
  return ra;
}

}  // namespace folioscan::tables::detect_rects
