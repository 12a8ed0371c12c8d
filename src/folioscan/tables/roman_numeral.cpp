/*
 * Sums the letters leniently from the right, then writes the sum back as a numeral and accepts the
 * text only if both spellings agree. That second step rejects forms such as "ic", which sums to 99
 * but is written "xcix".
 */
#include "folioscan/tables/roman_numeral.h"

#include <array>
#include <string>
#include <utility>

#include "base/text/unicode_space.h"

namespace folioscan::tables {
namespace {

constexpr std::size_t kMaxLetters = 8;

std::uint32_t letter_value(char c) {
  switch (c) {
    case 'i': return 1;
    case 'v': return 5;
    case 'x': return 10;
    case 'l': return 50;
    case 'c': return 100;
    default: return 0;
  }
}

// Descending, with the subtractive pairs in place, so taking the largest value that fits spells 14
// as "x", "iv".
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 9> kCanonical = {{
    {100, "c"}, {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}}};

}  // namespace

std::optional<std::uint32_t> is_roman_numeral(std::string_view text) {
  const auto t = base::text::trim_white_space(text);
  if (t.empty() || t.size() > kMaxLetters) return std::nullopt;
  std::string lower(t);
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Right to left: a letter below the largest value seen so far subtracts.
  std::int64_t total = 0;
  std::uint32_t largest = 0;
  for (auto it = lower.rbegin(); it != lower.rend(); ++it) {
    const std::uint32_t v = letter_value(*it);
    if (v == 0) return std::nullopt;
    if (v >= largest) {
      total += v;
      largest = v;
    } else {
      total -= v;
    }
  }
  // "vvx" sums to 10 - 5 - 5 = 0, and another "v" would make it negative; the cast below would
  // turn that into a huge count.
  if (total <= 0) return std::nullopt;
  std::string canonical;
  auto rest = static_cast<std::uint32_t>(total);
  for (const auto& [value, letters] : kCanonical)
    while (rest >= value) {
      canonical += letters;
      rest -= value;
    }
  if (canonical != lower) return std::nullopt;
  return static_cast<std::uint32_t>(total);
}

}  // namespace folioscan::tables
