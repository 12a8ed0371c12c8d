// Blocks of lines with one size and ordinary gaps, each block's line
// spacing, and the gaps that stand out from it.
#include "folioscan/markdown/analysis/paragraph_gaps.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "folioscan/common/float_orderings.h"

namespace folioscan::markdown::analysis {
namespace {

// A block's line spacing is a gap that at least this share of its gaps (and
// two at least) lie within 10% above; a stray small gap (a raised first item)
// is no spacing.
constexpr float kCommonGapShare = 0.25f;
constexpr std::size_t kMinCommonGaps = 2;
constexpr float kCommonGapSpread = 1.1f;
// Fewer gaps say nothing about a block's spacing.
constexpr std::size_t kMinBlockGaps = 3;
// Lines of a paragraph lie at least this many font sizes apart: a smaller
// gap is a formula's or a script's, not the line spacing.
constexpr float kMinSpacingRatio = 0.9f;
// A paragraph gap exceeds the spacing by this factor and by this share of
// the font size (rounding of baselines is no gap).
constexpr float kParagraphGapFactor = 1.3f;
constexpr float kMinExtraRatio = 0.25f;

float line_size(const layout::TextLine& l) { return l.items.empty() ? 0.0f : l.items.front().font_size; }

// The smallest common gap of a block, or none.
std::optional<float> line_spacing(std::vector<float> gaps, float size) {
  common::sort_f32_asc(gaps);
  const auto need = std::max(kMinCommonGaps, static_cast<std::size_t>(std::ceil(kCommonGapShare * gaps.size())));
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    if (gaps[i] < kMinSpacingRatio * size) continue;
    std::size_t j = i;
    while (j < gaps.size() && gaps[j] <= kCommonGapSpread * gaps[i]) ++j;
    if (j - i >= need) return gaps[i];
  }
  return std::nullopt;
}

}  // namespace

bool same_block_size(float a, float b) {
  if (!(a > 0) || !(b > 0)) return false;
  return std::fmin(a, b) / std::fmax(a, b) >= kSameBlockSizeRatio;
}

std::vector<bool> gap_paragraph_starts(const std::vector<layout::TextLine>& lines, float threshold) {
  std::vector<bool> starts(lines.size(), false);
  // gap[i] is the gap above line i when it belongs to the block of line i-1.
  std::vector<std::optional<float>> gap(lines.size());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto& prev = lines[i - 1];
    const auto& cur = lines[i];
    const float g = prev.y - cur.y;
    if (cur.page == prev.page && g > 0 && g <= threshold && same_block_size(line_size(prev), line_size(cur))) gap[i] = g;
  }
  for (std::size_t i = 1; i < lines.size();) {
    if (!gap[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    std::vector<float> block;
    while (end < lines.size() && gap[end]) block.push_back(*gap[end++]);
    if (block.size() >= kMinBlockGaps) {
      const float size = line_size(lines[i]);
      if (const auto spacing = line_spacing(block, size)) {
        for (std::size_t k = i; k < end; ++k)
          starts[k] = *gap[k] > kParagraphGapFactor * *spacing && *gap[k] - *spacing >= kMinExtraRatio * size;
      }
    }
    i = end;
  }
  return starts;
}

}  // namespace folioscan::markdown::analysis
