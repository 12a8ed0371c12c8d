// Strict standard Base64 (alphabet with '+' and '/', '=' padding required and exact,
// no set bits after the last full byte, no white space), with texts that say where the
// input went wrong. The one decoder of the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base {

// The decoded bytes, or one of "Invalid symbol {byte}, offset {i}.",
// "Invalid input length: {n}", "Invalid last symbol {byte}, offset {i}." or
// "Invalid padding".
Result<std::string, std::string> decode_base64_strict(std::string_view text);

std::string encode_base64(std::string_view bytes);

}  // namespace base

namespace base::text {

// The same decoding where only success matters (header values of the tool server, the
// AI proxy, the media commands, package digests).
std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace base::text
