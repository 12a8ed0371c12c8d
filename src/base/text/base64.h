// Strict base64: the standard alphabet with its padding, the whole text consumed, no
// white space and no bits left over. The one decoder of the program (header values of
// the tool server, the AI proxy and the media commands).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base::text {

// The decoded bytes; none when the text is not strict base64.
std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace base::text
