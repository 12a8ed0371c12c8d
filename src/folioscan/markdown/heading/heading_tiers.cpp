// Heading size tiers and the level a font size earns against them.
#include <algorithm>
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
// A document keeps as many tiers as there are heading levels.
constexpr std::size_t kMaxDocumentTiers = 6;
constexpr std::uint32_t kMaxHeadingLevel = 6;
// Without tiers: the ratios of levels 1, 2 and 3; anything else is level 4.
constexpr float kLevel1Ratio = 2.0f, kLevel2Ratio = 1.5f, kLevel3Ratio = 1.25f;
// An untiered size this large still becomes a heading below the tiers.
constexpr float kUntieredHeadingRatio = 1.5f;
constexpr std::uint32_t kMaxTierLevel = 3;

// Sizes come largest first, so the last kept one is the nearest; the tiers
// stop at `most`, which keeps a document's millions of items one pass.
std::vector<float> distinct_tiers(std::vector<float> sizes, std::size_t most) {
  common::sort_f32_desc(sizes);
  std::vector<float> kept;
  for (float s : sizes) {
    if (kept.size() == most) break;
    if (kept.empty() || !(std::fabs(kept.back() - s) < kTierTolerance)) kept.push_back(s);
  }
  return kept;
}

std::optional<std::uint32_t> matching_tier(float size, const std::vector<float>& tiers) {
  for (std::size_t j = 0; j < tiers.size(); ++j) {
    if (std::fabs(size - tiers[j]) < kTierTolerance)
      return std::min(static_cast<std::uint32_t>(j + 1), kMaxHeadingLevel);
  }
  return std::nullopt;
}

// The largest sizes of each kind, as the tiers keep them.
std::vector<float> tiers_of(std::vector<float> large, std::vector<float> bold, std::size_t most) {
  std::vector<float> tiers = distinct_tiers(std::move(large), most);
  if (tiers.empty()) tiers = distinct_tiers(std::move(bold), most);
  return tiers;
}

// A drop cap is one large letter; a heading has more.
constexpr std::size_t kMinDocumentTierLetters = 2;

bool has_letters(std::string_view text, std::size_t wanted) {
  std::size_t n = 0;
  for (const char32_t c : fonts::text::decode_utf8(text))
    if (fonts::text::is_letter(c) && ++n >= wanted) return true;
  return false;
}

}  // namespace

std::vector<float> heading_size_tiers(const std::vector<layout::TextLine>& lines, float base) {
  std::vector<float> large, bold;
  for (const auto& line : lines) {
    if (line.items.empty()) continue;
    const auto& first = line.items.front();
    const float s = first.font_size;
    const float r = s / base;
    if (!(r >= kBoldHeadingRatio)) continue;
    const std::string text = markdown::line_plain_text(line);
    if (!fonts::text_utils::contains_letter(text)) continue;
    if (r >= kHeadingRatio) large.push_back(s);
    if (first.bold) bold.push_back(s);
  }
  return tiers_of(std::move(large), std::move(bold), kMaxTiers);
}

namespace {

struct SizeOnPage {
  float size = 0;
  std::uint32_t page = 0;
};

// The largest size, then each size the document's headings use on two pages
// or more, largest first and at least a tolerance apart: the sizes of a cover
// page alone would push every later heading down.
std::vector<float> recurring_tiers(std::vector<SizeOnPage> sizes) {
  std::sort(sizes.begin(), sizes.end(), [](const SizeOnPage& a, const SizeOnPage& b) {
    return a.size != b.size ? a.size > b.size : a.page < b.page;
  });
  std::vector<float> kept;
  std::size_t i = 0;
  while (i < sizes.size() && kept.size() < kMaxDocumentTiers) {
    // One tier: the sizes within the tolerance of its largest, as the page
    // tiers group them. Any change of page in it means two pages or more.
    std::size_t end = i + 1;
    bool many_pages = false;
    for (; end < sizes.size() && sizes[i].size - sizes[end].size < kTierTolerance; ++end)
      many_pages = many_pages || sizes[end].page != sizes[end - 1].page;
    if (kept.empty() || many_pages) kept.push_back(sizes[i].size);
    i = end;
  }
  return kept;
}

}  // namespace

std::vector<float> document_heading_tiers(const std::vector<common::TextItem>& items, float base) {
  std::vector<SizeOnPage> large, bold;
  for (const auto& item : items) {
    const float r = item.font_size / base;
    if (!(r >= kBoldHeadingRatio) || !std::isfinite(r) || !has_letters(item.text, kMinDocumentTierLetters)) continue;
    if (r >= kHeadingRatio) large.push_back({item.font_size, item.page});
    if (item.bold) bold.push_back({item.font_size, item.page});
  }
  auto tiers = recurring_tiers(std::move(large));
  if (tiers.empty()) tiers = recurring_tiers(std::move(bold));
  return tiers;
}

std::vector<float> page_tiers_in_document(const std::vector<float>& page_tiers,
                                          const std::vector<float>& document_tiers, float base) {
  // A document tier at the page's own body size is no heading size there:
  // it would only push the page's style headings a level down.
  std::vector<float> tiers;
  for (const float t : document_tiers)
    if (t / base >= kBoldHeadingRatio) tiers.push_back(t);
  std::vector<float> own;
  for (const float t : page_tiers)
    if (!matching_tier(t, tiers)) own.push_back(t);
  tiers.insert(tiers.end(), own.begin(), own.end());
  common::sort_f32_desc(tiers);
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
