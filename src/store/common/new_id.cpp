// Random id generator: one generator per thread, seeded from the OS random source.
#include "store/common/new_id.h"

#include <array>
#include <random>
#include <string_view>

namespace store::localdb {
namespace {

constexpr std::string_view kPrefix = "l0c";
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomChars = 29;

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
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string id(kPrefix);
  auto& engine = generator();
  for (std::size_t i = 0; i < kRandomChars; ++i) id += kAlphabet[pick(engine)];
  return id;
}

}  // namespace store::localdb
