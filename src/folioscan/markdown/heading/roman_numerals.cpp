// Roman numerals as numbering tokens ("IV." before a heading). Only the
// letters up to C count: D and M are far likelier to be initials.
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/heading/heading.h"

namespace folioscan::markdown::heading {
namespace {

// Longer runs of roman letters are words in capitals, not numbers.
constexpr std::size_t kMaxRomanLetters = 8;

}  // namespace

std::optional<std::uint32_t> roman_letter_value(char32_t c) {
  switch (c) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    default: return std::nullopt;
  }
}

std::optional<std::uint32_t> roman_numeral_value(std::string_view text) {
  const std::vector<char32_t> cs = fonts::text::decode_utf8(text);
  if (cs.empty() || cs.size() > kMaxRomanLetters) return std::nullopt;
  std::vector<std::uint32_t> values;
  values.reserve(cs.size());
  for (char32_t c : cs) {
    auto v = roman_letter_value(c);
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool subtractive = i + 1 < values.size() && values[i + 1] > values[i];
    sum += subtractive ? -static_cast<std::int64_t>(values[i]) : values[i];
  }
  return static_cast<std::uint32_t>(sum);
}

}  // namespace folioscan::markdown::heading
