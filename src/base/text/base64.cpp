/*
 * Converts between bytes and Base64 text around one 64-letter alphabet, from which the decoding
 * table is built at compile time. Decoding checks symbols, then length, then padding, before it
 * gathers any bits, so the error returned belongs to the first check that fails. The
 * optional-returning variant runs the same decoder and drops the error text.
 */
#include "base/text/base64.h"

#include <array>
#include <cstdint>
#include <utility>

namespace base {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// The inverse of kAlphabet, indexed by byte: 'A' gives 0 and '/' gives 63. Symbol values end at
// 63, so 0xFF cannot be mistaken for one.
constexpr std::array<std::uint8_t, 256> decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kNotInAlphabet;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr auto kDecode = decode_table();

std::string invalid_symbol(std::size_t offset, unsigned char byte) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

Result<std::string, std::string> decode_base64_strict(std::string_view text) {
  // Padding is only ever the last one or two bytes; anything after a '=' that is not
  // itself padding is a stray symbol.
  std::size_t data_len = text.size();
  while (data_len > 0 && text[data_len - 1] == '=' && text.size() - data_len < 2) --data_len;
  // At most two '=' were stripped, so in "QQ===" the one at offset 2 is reported here as a symbol.
  for (std::size_t i = 0; i < data_len; ++i) {
    if (kDecode[static_cast<unsigned char>(text[i])] == kNotInAlphabet) {
      return Err(invalid_symbol(i, static_cast<unsigned char>(text[i])));
    }
  }
  // A single leftover symbol carries 6 bits, too few for a byte.
  if (data_len % 4 == 1) return Err("Invalid input length: " + std::to_string(data_len));
  const std::size_t padding = text.size() - data_len;
  // Two leftover symbols want two '=', three want one; the outer % 4 turns 4 into 0 for whole
  // groups.
  const std::size_t want_padding = (4 - data_len % 4) % 4;
  if (padding != want_padding) return Err(std::string("Invalid padding"));

  std::string out;
  out.reserve(data_len / 4 * 3 + 2);
  // Only the low `bits` bits are still pending; older ones shift off the top of the unsigned
  // value.
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_len; ++i) {
    acc = (acc << 6) | kDecode[static_cast<unsigned char>(text[i])];
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // "QQ==" leaves four zero bits and gives "A"; "QR==" leaves 0001 and is refused, so no two texts
  // decode to the same bytes.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
    return Err("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[data_len - 1])) + ", offset " +
               std::to_string(data_len - 1) + ".");
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(v >> shift) & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 0x3F]);
    out.push_back(kAlphabet[(v >> 12) & 0x3F]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace base

namespace base::text {

std::optional<std::string> decode_base64_strict(std::string_view text) {
  // The qualifier matters: the bare name would find this function itself.
  auto decoded = base::decode_base64_strict(text);
  if (!decoded.ok()) return std::nullopt;
  return std::move(decoded).value();
}

}  // namespace base::text
