// Session tokens and call ids from libsodium's secure random source.
#include "commands/mcp/session_token.h"

#include <array>
#include <cstdint>

#include <sodium.h>

namespace commands::mcp {
namespace {

void ensure_sodium() {
  // sodium_init is idempotent and thread-safe. Without a usable random source
  // randombytes_buf aborts the process rather than hand out a guessable token, so
  // the result needs no check here.
  static const int ready = sodium_init();
  (void)ready;
}

}  // namespace

std::string new_uuid_v4() {
  ensure_sodium();
  std::array<std::uint8_t, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // variant 10
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0f]);
  }
  return out;
}

std::string new_session_token() {
  std::string token = new_uuid_v4() + new_uuid_v4();
  std::erase(token, '-');
  return token;
}

}  // namespace commands::mcp
