// Heading size tiers and the level a font size earns against them.
#include <cmath>

#include "folioscan/common/float_orderings.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/heading/heading.h"
#include "folioscan/markdown/line_markdown.h"

namespace folioscan::markdown::analysis {
namespace {

constexpr float kHeadingRatio = 1.2f;
// Bold lines this much above the body are headings when nothing is larger.
constexpr float kBoldHeadingRatio = 1.05f;
// Sizes closer than this are one tier.
constexpr float kTierTolerance = 0.5f;
constexpr std::size_t kMaxTiers = 4;
// Without tiers: the ratios of levels 1, 2 and 3; anything else is level 4.
constexpr float kLevel1Ratio = 2.0f, kLevel2Ratio = 1.5f, kLevel3Ratio = 1.25f;
// An untiered size this large still becomes a heading below the tiers.
constexpr float kUntieredHeadingRatio = 1.5f;
constexpr std::uint32_t kMaxTierLevel = 3;

std::vector<float> distinct_tiers(std::vector<float> sizes) {
  common::sort_f32_desc(sizes);
  std::vector<float> kept;
  for (float s : sizes) {
    bool near = false;
    for (float k : kept) near = near || std::fabs(k - s) < kTierTolerance;
    if (!near) kept.push_back(s);
  }
  return kept;
}

std::optional<std::uint32_t> matching_tier(float size, const std::vector<float>& tiers) {
  for (std::size_t j = 0; j < tiers.size(); ++j) {
    if (std::fabs(size - tiers[j]) < kTierTolerance) return static_cast<std::uint32_t>(j + 1);
  }
  return std::nullopt;
}

}  // namespace

std::vector<float> heading_size_tiers(const std::vector<extractor::layout::TextLine>& lines, float base) {
  std::vector<float> large, bold;
  for (const auto& line : lines) {
    if (line.items.empty()) continue;
    const auto& first = line.items.front();
    const float s = first.font_size;
    const float r = s / base;
    if (!(r >= kBoldHeadingRatio)) continue;
    const std::string text = types::line_plain_text(line);
    if (!text_utils::contains_letter(text)) continue;
    if (r >= kHeadingRatio) large.push_back(s);
    if (first.bold) bold.push_back(s);
  }
  std::vector<float> tiers = distinct_tiers(std::move(large));
  if (tiers.empty()) tiers = distinct_tiers(std::move(bold));
  if (tiers.size() > kMaxTiers) tiers.resize(kMaxTiers);
  return tiers;
}

std::optional<std::uint32_t> heading_level_for_size(float size, float base, const std::vector<float>& tiers,
                                                    bool bold) {
  const float r = size / base;
  if (r >= kBoldHeadingRatio && r < kHeadingRatio && bold) return matching_tier(size, tiers);
  if (!(r >= kHeadingRatio)) return std::nullopt;
  if (!tiers.empty()) {
    if (auto level = matching_tier(size, tiers)) return level;
    if (r >= kUntieredHeadingRatio) {
      return std::min(static_cast<std::uint32_t>(tiers.size()), kMaxTierLevel) + 1;
    }
    return std::nullopt;
  }
  if (r >= kLevel1Ratio) return 1;
  if (r >= kLevel2Ratio) return 2;
  if (r >= kLevel3Ratio) return 3;
  return 4;
}

}  // namespace folioscan::markdown::analysis
