// Line grouping: an item joins the first line of its page whose first y lies
// within 5 of its own and that has a row of similar y and height. Lines are
// found through buckets of 5 units of y, so an item only meets nearby lines.
#include "folioscan/extractor/line_grouping.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace folioscan::extractor {
namespace {

constexpr float kLineReach = 5.0f;
// Bucket keys are clamped to this magnitude: a hostile y (1e20, -3.4e38) would overflow
// the integer key, and the neighbours b - 1 and b + 1 must stay representable too. Items
// in the clamped end buckets still compare their real y before they join a line.
constexpr double kMaxBucketKey = 4.0e18;
constexpr float kDefaultRowHeight = 8.333333f;
constexpr float kSameRow = 0.05f;

struct Row {
  float y, height;
};

struct Group {
  std::uint32_t page;
  float y;
  std::vector<Row> rows;
  std::vector<std::size_t> positions;
};

float row_height(const common::TextItem& p) {
  if (p.kind == common::TextItemKind::Image) return kDefaultRowHeight;
  float h = p.rotation == 0 ? p.height : p.font_size;
  if (!(h > 0)) h = p.font_size > 0 ? p.font_size : kDefaultRowHeight;
  return h;
}

bool matches(const Group& g, const common::TextItem& p, float h) {
  if (g.page != p.page || !(std::fabs(p.y - g.y) < kLineReach)) return false;
  for (const auto& r : g.rows)
    if (std::fabs(p.y - r.y) < std::min({h, r.height, 0.6f * std::max(h, r.height), kLineReach})) return true;
  return false;
}

}  // namespace

std::vector<std::vector<std::size_t>> group_items_into_lines(const std::vector<common::TextItem>& items) {
  std::vector<Group> groups;
  std::map<std::pair<std::uint32_t, long long>, std::vector<std::size_t>> buckets;
  auto bucket_of = [](float y) {
    return static_cast<long long>(std::clamp(std::floor(static_cast<double>(y) / kLineReach), -kMaxBucketKey, kMaxBucketKey));
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const common::TextItem& p = items[i];
    const float h = row_height(p);
    std::size_t best = groups.size();
    if (std::isfinite(p.y)) {
      const long long b = bucket_of(p.y);
      for (long long d = -1; d <= 1; ++d) {
        auto it = buckets.find({p.page, b + d});
        if (it == buckets.end()) continue;
        const auto& ids = it->second;
        for (std::size_t k = 0; k < ids.size() && k < kMaxLinesScanned && ids[k] < best; ++k)
          if (matches(groups[ids[k]], p, h)) best = std::min(best, ids[k]);
      }
    }
    if (best == groups.size()) {
      groups.push_back(Group{p.page, p.y, {Row{p.y, h}}, {i}});
      if (std::isfinite(p.y)) buckets[{p.page, bucket_of(p.y)}].push_back(best);
      continue;
    }
    Group& g = groups[best];
    auto same = std::find_if(g.rows.begin(), g.rows.end(), [&](const Row& r) { return std::fabs(r.y - p.y) < kSameRow; });
    if (same != g.rows.end()) same->height = std::max(same->height, h);
    else if (g.rows.size() < kMaxLineRows) g.rows.push_back(Row{p.y, h});
    g.positions.push_back(i);
  }
  std::vector<std::vector<std::size_t>> out;
  out.reserve(groups.size());
  for (auto& g : groups) out.push_back(std::move(g.positions));
  return out;
}

}  // namespace folioscan::extractor
