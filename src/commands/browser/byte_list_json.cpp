#include "commands/browser/byte_list_json.h"

#include <array>

namespace commands::browser {
namespace {

// Longest form of one byte with its separator: ",255".
constexpr std::size_t kMaxByteChars = 4;
constexpr std::size_t kStagingChars = 1 << 16;

struct Decimal {
  std::array<char, 3> digits{};
  std::uint8_t size = 0;
};

constexpr std::array<Decimal, 256> decimals() {
  std::array<Decimal, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    Decimal& d = table[v];
    if (v >= 100) d.digits[d.size++] = static_cast<char>('0' + v / 100);
    if (v >= 10) d.digits[d.size++] = static_cast<char>('0' + v / 10 % 10);
    d.digits[d.size++] = static_cast<char>('0' + v % 10);
  }
  return table;
}

constexpr std::array<Decimal, 256> kDecimals = decimals();

}  // namespace

ByteListJson::ByteListJson(std::uint64_t expected_bytes) {
  text_.reserve(static_cast<std::size_t>(expected_bytes) * kMaxByteChars + 2);
  text_.push_back('[');
}

void ByteListJson::append(std::string_view bytes) {
  // Staged in a small buffer: growing the text by its largest possible size and
  // cutting it back would write to every page of the reserved room.
  char staging[kStagingChars];
  std::size_t used = 0;
  for (char c : bytes) {
    if (used + kMaxByteChars > sizeof staging) {
      text_.append(staging, used);
      used = 0;
    }
    if (any_) staging[used++] = ',';
    any_ = true;
    const Decimal& d = kDecimals[static_cast<unsigned char>(c)];
    for (std::uint8_t i = 0; i < d.size; ++i) staging[used++] = d.digits[i];
  }
  text_.append(staging, used);
}

std::string ByteListJson::finish() {
  text_.push_back(']');
  return std::move(text_);
}

}  // namespace commands::browser
