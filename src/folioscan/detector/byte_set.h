// A set of byte values held as 256 bits. The content scan records every byte
// a page shows; a bit per value makes each record one instruction and the
// set a fixed 32 bytes, where a node set allocated a node per distinct byte
// and searched a tree per shown byte.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace folioscan::detector {

class ByteSet {
 public:
  static constexpr std::size_t kValues = 256;

  ByteSet() = default;
  ByteSet(std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) insert(b);
  }

  void insert(std::uint8_t b) { bits_.set(b); }
  bool contains(std::uint8_t b) const { return bits_.test(b); }
  std::size_t size() const { return bits_.count(); }
  bool empty() const { return bits_.none(); }
  void clear() { bits_.reset(); }

  // The members in ascending order, one byte each.
  std::string bytes() const {
    std::string out;
    for (std::size_t b = 0; b < kValues; ++b)
      if (bits_.test(b)) out.push_back(static_cast<char>(b));
    return out;
  }

  friend bool operator==(const ByteSet&, const ByteSet&) = default;

 private:
  std::bitset<kValues> bits_;
};

}  // namespace folioscan::detector
