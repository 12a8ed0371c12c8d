// Strict standard Base64 (alphabet with '+' and '/', '=' padding required and exact,
// no set bits after the last full byte), with texts that say where the input went wrong.
#pragma once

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
