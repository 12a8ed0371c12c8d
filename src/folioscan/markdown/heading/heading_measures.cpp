// Per-line measures of the heading stage: the size and font that carry most
// of a line's characters, and whether it is set mostly in bold.
#include <map>

#include "folioscan/common/float_orderings.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/heading/heading.h"

namespace folioscan::markdown::heading {
namespace {

// An item's weight: its trimmed characters, at least 1 so that a line of
// blank items still has a dominant size.
std::uint64_t item_weight(const common::TextItem& item) {
  const std::size_t n = fonts::text::char_count(fonts::text_utils::trim_ws(item.text));
  return n == 0 ? 1 : n;
}

}  // namespace

std::optional<float> line_dominant_size(const TextLine& line) {
  if (line.items.empty()) return std::nullopt;
  std::map<std::int32_t, std::uint64_t> weights;
  for (const auto& item : line.items) weights[common::round_to_i32(item.font_size * 10.0f)] += item_weight(item);
  std::int32_t best_key = 0;
  std::uint64_t best = 0;
  for (const auto& [key, weight] : weights) {
    if (weight >= best) best_key = key, best = weight;  // ascending keys: ties go to the larger
  }
  return static_cast<float>(best_key) / 10.0f;
}

std::string line_dominant_font(const TextLine& line) {
  std::map<std::string, std::uint64_t> weights;
  for (const auto& item : line.items) weights[item.font] += item_weight(item);
  const std::string* best = nullptr;
  std::uint64_t best_weight = 0;
  for (const auto& [font, weight] : weights) {
    if (!best || weight > best_weight) best = &font, best_weight = weight;  // ties go to the smaller name
  }
  return best ? *best : std::string();
}

std::size_t VisualStyleHash::operator()(const VisualStyle& s) const {
  std::size_t h = std::hash<std::string>()(s.font);
  h ^= std::hash<std::int32_t>()(s.x_bucket) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h ^ (s.bold ? 0x51ed27ULL : 0);
}

std::string debug_string(const VisualStyle& style) {
  return "VisualStyle { font: \"" + style.font + "\", x_bucket: " + std::to_string(style.x_bucket) +
         ", bold: " + (style.bold ? "true" : "false") + " }";
}

}  // namespace folioscan::markdown::heading

namespace folioscan::markdown::analysis {

bool line_is_bold(const layout::TextLine& line) {
  std::uint64_t total = 0, bold = 0;
  for (const auto& item : line.items) {
    const std::size_t n = fonts::text::char_count(fonts::text_utils::trim_ws(item.text));
    total += n;
    if (item.bold) bold += n;
  }
  return total > 0 && 2 * bold >= total;
}

}  // namespace folioscan::markdown::analysis
