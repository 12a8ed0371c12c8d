// The memo of box lists already clustered.
#include <cstring>

#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables::detect_rects {
namespace {

// FNV-1a over the bytes of the boxes and the tolerance.
std::uint64_t list_key(const std::vector<RectBox>& boxes, float tol) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  // The tolerance goes into the key as well, since the same boxes cluster differently under
  // another tolerance.
  mix(&tol, sizeof tol);
  if (!boxes.empty()) mix(boxes.data(), boxes.size() * sizeof(RectBox));
  return h;
}

bool same_list(const std::vector<RectBox>& a, const std::vector<RectBox>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(RectBox)) == 0);
}

}  // namespace

// Four floats with no padding: a padding byte could differ between equal boxes and make both the
// hash and memcmp miss them.
static_assert(sizeof(RectBox) == 4 * sizeof(float), "boxes compare as their bytes");

std::vector<RectCluster> RectClusterings::clusters(const std::vector<RectBox>& boxes, float tol, std::size_t min_size) {
  const std::uint64_t key = list_key(boxes, tol);
  // Different lists may share a key, so a hit on the key is only a candidate until the tolerance
  // and the boxes compare equal byte by byte.
  for (auto [it, end] = by_key_.equal_range(key); it != end; ++it) {
    const Known& k = known_[it->second];
    // min_size is not in the key: the groups are stored whole and filtered on each call, so one
    // entry answers for every min_size.
    if (std::memcmp(&k.tol, &tol, sizeof tol) == 0 && same_list(k.boxes, boxes)) return k.groups.at_least(min_size);
  }
  known_.push_back({tol, boxes, group_touching_rects(boxes, tol)});
  // The index is taken after the push, so it points at the entry just added.
  by_key_.emplace(key, known_.size() - 1);
  return known_.back().groups.at_least(min_size);
}

std::vector<RectCluster> cluster_rects(const std::vector<RectBox>& boxes, float tol, std::size_t min_size,
                                       RectClusterings* memo) {
  return memo ? memo->clusters(boxes, tol, min_size) : cluster_rects(boxes, tol, min_size);
}

}  // namespace folioscan::tables::detect_rects
