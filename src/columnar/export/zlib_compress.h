// The zlib streams (level 6) of a local generation's entry files, built a piece at a
// time so that a column never has to exist as one text.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "columnar/columnar_error.h"

namespace columnar::exporter {

inline constexpr int kEntryCompressionLevel = 6;

class StreamingDeflater {
 public:
  StreamingDeflater();
  ~StreamingDeflater();
  StreamingDeflater(StreamingDeflater&&) noexcept;
  StreamingDeflater& operator=(StreamingDeflater&&) noexcept;

  // A failure sticks and is reported by finish().
  void append(std::string_view text);
  // The whole stream with its header and Adler-32 trailer; the deflater is done after.
  CacheResult<std::vector<std::uint8_t>> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

CacheResult<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> bytes);

}  // namespace columnar::exporter
