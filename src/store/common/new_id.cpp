// Random ids and UUIDs: one generator per thread, seeded from the OS random source.
#include "store/common/new_id.h"

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

namespace store::localdb {
namespace {

constexpr std::string_view kPrefix = "l0c";
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomChars = 29;

// The engine is seeded on a thread's first call and then reused by it, so callers need no lock;
// the returned reference must stay on that thread.
std::mt19937_64& generator() {
  thread_local std::mt19937_64 engine = [] {
    std::random_device device;  // getrandom(2) on Linux
    std::array<uint32_t, 8> seed{};
    for (auto& word : seed) word = device();
    std::seed_seq seq(seed.begin(), seed.end());
    return std::mt19937_64(seq);
  }();
  return engine;
}

}  // namespace

std::string new_id() {
  // Both bounds are inclusive, so the highest index is 35 for the 36 characters.
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string id(kPrefix);
  auto& engine = generator();
  for (std::size_t i = 0; i < kRandomChars; ++i) id += kAlphabet[pick(engine)];
  return id;
}

std::string new_uuid_v4() {
  auto& engine = generator();
  std::array<uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    uint64_t word = engine();
    // Each 64-bit word fills eight bytes, lowest byte first, so two engine calls cover all 16.
    for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
  // The low four bits stay random, so 0xab becomes 0x4b; in byte 8 the low six stay, so 0xff
  // becomes 0xbf.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The hyphens split the 32 digits into groups of 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0f];
  }
  return out;
}

}  // namespace store::localdb
