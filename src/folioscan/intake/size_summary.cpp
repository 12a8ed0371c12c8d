// Font-size measures from page summaries.
#include "folioscan/intake/size_summary.h"

#include <cmath>

#include "folioscan/common/value_lists.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/heading/heading.h"

namespace folioscan::intake {
namespace {

// The tiers leave out an item with fewer letters (a drop cap).
constexpr std::size_t kTierLetters = 2;

bool has_tier_letters(const std::string& text) {
  std::size_t n = 0;
  for (const char32_t c : fonts::text::decode_utf8(text))
    if (fonts::text::is_letter(c) && ++n >= kTierLetters) return true;
  return false;
}

}  // namespace

void SizeSummary::add(const std::vector<common::TextItem>& items, bool heading_sizes) {
  for (const auto& [size, count] : markdown::analysis::font_size_stats(items).counts) counts_[size] += count;
  if (!heading_sizes) return;
  for (const auto& item : items) {
    if (!std::isfinite(item.font_size)) continue;
    const std::pair<std::uint32_t, float> key{item.page, item.font_size};
    // A size already noted needs no second look at the letters.
    const bool known = sizes_.count(key) > 0 && (!item.bold || bold_sizes_.count(key) > 0);
    if (known || !has_tier_letters(item.text)) continue;
    sizes_.insert(key);
    if (item.bold) bold_sizes_.insert(key);
  }
}

float SizeSummary::body_size() const {
  if (const auto best = common::most_frequent_map_key(counts_)) return static_cast<float>(best->first) / 10.0f;
  return markdown::analysis::kDefaultBodySize;
}

std::vector<float> SizeSummary::heading_tiers(float base) const {
  // The tiers read an item's size, page, boldness and letters only, and the
  // same size twice on a page counts once: one stand-in item per size noted.
  std::vector<common::TextItem> stand_ins;
  stand_ins.reserve(sizes_.size() + bold_sizes_.size());
  auto add = [&](const std::pair<std::uint32_t, float>& key, bool bold) {
    common::TextItem& item = stand_ins.emplace_back();
    item.page = key.first;
    item.font_size = key.second;
    item.bold = bold;
    item.text = "aa";
  };
  for (const auto& key : sizes_) add(key, false);
  for (const auto& key : bold_sizes_) add(key, true);
  return markdown::analysis::document_heading_tiers(stand_ins, base);
}

}  // namespace folioscan::intake
