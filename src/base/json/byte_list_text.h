// The JSON text of a byte list, "[0,17,255]", written piece by piece as the bytes come
// (from a file, a download), so that no list of JSON values and no whole text need exist.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace base::json {

class ByteListText {
 public:
  // The most text one byte adds: ",255".
  static constexpr std::size_t kMaxCharsPerByte = 4;

  // "[" before the first piece; appended to `out`.
  void open(std::string& out) const { out.push_back('['); }
  // The elements of `bytes`, each after a comma but the list's first.
  void append(std::string& out, std::span<const std::uint8_t> bytes);
  void close(std::string& out) const { out.push_back(']'); }

  // The length of the whole text of `bytes`' list, brackets included.
  static std::uint64_t text_size(std::span<const std::uint8_t> bytes);

 private:
  bool any_ = false;
};

}  // namespace base::json
