/*
 * Writes bytes as decimal list elements from a table built at compile time, which also gives the
 * text's length without writing it. `any_` carries the comma rule across appends and is never
 * reset, so one object serves one list.
 */
#include "base/json/byte_list_text.h"

#include <array>

namespace base::json {
namespace {

struct Decimal {
  std::array<char, 3> digits{};
  std::uint8_t size = 0;
};

constexpr std::array<Decimal, 256> decimal_table() {
  std::array<Decimal, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    Decimal& d = table[v];
    if (v >= 100) d.digits[d.size++] = static_cast<char>('0' + v / 100);
    // Tests the value, not the digit, so 105 keeps its inner zero.
    if (v >= 10) d.digits[d.size++] = static_cast<char>('0' + v / 10 % 10);
    d.digits[d.size++] = static_cast<char>('0' + v % 10);
  }
  return table;
}

constexpr std::array<Decimal, 256> kByteDecimals = decimal_table();

}  // namespace

std::uint64_t ByteListText::text_size(std::span<const std::uint8_t> bytes) {
  // Brackets and commas; 0, 17, 255 give 2 + 2, then 6 digits: 10.
  std::uint64_t size = 2 + (bytes.empty() ? 0 : bytes.size() - 1);
  for (std::uint8_t byte : bytes) size += kByteDecimals[byte].size;
  return size;
}

void ByteListText::append(std::string& out, std::span<const std::uint8_t> bytes) {
  // Staged in a small buffer: one append per few thousand bytes.
  constexpr std::size_t kStagingChars = 1 << 14;
  char staging[kStagingChars];
  std::size_t used = 0;
  for (std::uint8_t byte : bytes) {
    // Leaves room for a comma and three digits, so the writes below need no check.
    if (used + kMaxCharsPerByte > sizeof staging) {
      out.append(staging, used);
      used = 0;
    }
    if (any_) staging[used++] = ',';
    any_ = true;
    const Decimal& d = kByteDecimals[byte];
    for (std::uint8_t i = 0; i < d.size; ++i) staging[used++] = d.digits[i];
  }
  out.append(staging, used);
}

}  // namespace base::json
