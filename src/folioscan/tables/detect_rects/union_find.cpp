#include "folioscan/tables/detect_rects/detect_rects.h"

#include <numeric>

namespace folioscan::tables::detect_rects {

UnionFind::UnionFind(std::size_t n) : parent_(n), rank_(n, 0), size_(n, 1) {
  std::iota(parent_.begin(), parent_.end(), std::size_t{0});
}

// Iterative so that a long chain cannot exhaust the stack; every index on the
// walked path ends pointing at the root.
std::size_t UnionFind::find(std::size_t i) {
  std::size_t root = i;
  while (parent_[root] != root) root = parent_[root];
  while (parent_[i] != root) {
    const std::size_t next = parent_[i];
    parent_[i] = root;
    i = next;
  }
  return root;
}

void UnionFind::unite(std::size_t a, std::size_t b) {
  const std::size_t ra = find(a), rb = find(b);
  if (ra == rb) return;
  const std::size_t total = size_[ra] + size_[rb];
  if (rank_[ra] < rank_[rb]) {
    parent_[ra] = rb;
    size_[rb] = total;
  } else if (rank_[ra] > rank_[rb]) {
    parent_[rb] = ra;
    size_[ra] = total;
  } else {
    parent_[rb] = ra;
    size_[ra] = total;
    ++rank_[ra];
  }
}

std::size_t UnionFind::set_size(std::size_t i) { return size_[find(i)]; }

}  // namespace folioscan::tables::detect_rects
