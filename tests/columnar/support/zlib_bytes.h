// zlib streams for tests: sound, cut short and with a wrong checksum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace columnar::testing {

std::string zlib_of(std::string_view text);
std::string inflate_all(std::string_view stream);

}  // namespace columnar::testing

namespace columnar::testing {

// A sound zlib stream of exactly `size` bytes (stored blocks of random data).
std::string zlib_stream_of_size(std::size_t size);

}  // namespace columnar::testing
