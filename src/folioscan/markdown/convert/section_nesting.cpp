// The section numbers a heading starts with, and their nesting in a render.
#include "folioscan/markdown/convert/section_nesting.h"

#include <algorithm>

#include "base/text/ascii.h"
#include "folioscan/fonts/text_utils.h"

namespace folioscan::markdown::convert {
namespace {

// Deeper numbers are a list's or a clause's; a figure of four is a year.
constexpr std::size_t kMaxSectionDepth = 6;
constexpr std::size_t kMaxSectionFigures = 3;
constexpr std::uint32_t kMaxNestedLevel = 6;

}  // namespace

std::optional<std::vector<std::uint32_t>> heading_section_numbers(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  std::size_t i = 0;
  while (true) {
    std::size_t j = i;
    std::uint32_t v = 0;
    while (j < text.size() && base::text::is_ascii_digit(text[j])) v = v * 10 + static_cast<std::uint32_t>(text[j++] - '0');
    if (j == i || j - i > kMaxSectionFigures || numbers.size() == kMaxSectionDepth) return std::nullopt;
    numbers.push_back(v);
    i = j;
    if (i < text.size() && text[i] == '.') ++i;
    if (i >= text.size() || !base::text::is_ascii_digit(text[i])) break;
  }
  // The number stands apart from a title: "3.1 Results", not "3.5%" or "2.5".
  if (i >= text.size() || (text[i] != ' ' && text[i] != '\t')) return std::nullopt;
  if (!fonts::text_utils::contains_letter(text.substr(i))) return std::nullopt;
  return numbers;
}

std::uint32_t SectionNesting::level_of(std::string_view text, std::uint32_t level) {
  auto numbers = heading_section_numbers(text);
  if (!numbers) return level;
  auto is_parent = [&](const Open& o) {
    return o.numbers.size() < numbers->size() && std::equal(o.numbers.begin(), o.numbers.end(), numbers->begin());
  };
  while (!open_.empty() && !is_parent(open_.back())) open_.pop_back();
  if (!open_.empty() && level <= open_.back().level) {
    const auto deeper = static_cast<std::uint32_t>(numbers->size() - open_.back().numbers.size());
    level = std::min(open_.back().level + deeper, kMaxNestedLevel);
  }
  open_.push_back({std::move(*numbers), level});
  return level;
}

}  // namespace folioscan::markdown::convert
