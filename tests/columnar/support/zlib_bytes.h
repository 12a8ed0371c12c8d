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
