// The check a fetched column passes before it is cached: one whole zlib stream.
#pragma once

#include <cstdint>
#include <span>

namespace columnar::fetch {

// True when the bytes begin with one complete zlib stream (header, deflate data and
// a matching Adler-32); bytes after its end are not looked at. Constant memory.
bool validate_zlib(std::span<const std::uint8_t> bytes);

}  // namespace columnar::fetch
