// Operand readers that walk backwards from an operator found by byte search.
// Each gets the content, the operator's first byte `p` and a lower bound `s`
// (at or after the previous operator); none reads below `s` or from `p` on.
// Every malformed operand gives nothing or 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folioscan/detector/byte_set.h"

namespace folioscan::detector {

// The last non-white byte before `p` (at or after `s`) is ")", ">" or "]".
bool has_string_operand(std::string_view content, std::size_t p, std::size_t s);

// Inserts the bytes a text-showing operator at `p` shows (a literal string, a
// hexadecimal string, or the strings of an array) into `shown`. Escapes of
// literal strings are not decoded.
void collect_shown_bytes(std::string_view content, std::size_t p, ByteSet& shown, std::size_t s);

// The decoded font name operand of a "Tf" at `p` (a name, then the size).
std::optional<std::string> font_name_operand(std::string_view content, std::size_t p, std::size_t s);

// Name bytes (after the '/') with "#xx" escapes decoded; any other '#' stays.
std::string decode_name(std::string_view name);

}  // namespace folioscan::detector

namespace folioscan::detector::content_mask {

// The number of string bytes the text-showing operator at `p` shows, reading
// structure from the masked copy and hexadecimal digits from the unmasked one
// (both of one length); 0 when no string operand is found.
std::size_t shown_byte_count(std::string_view masked, std::string_view unmasked, std::size_t p, std::size_t s);

// Hexadecimal digits strictly between the '<' at `open` and the '>' at
// `close`, halved and rounded up.
std::size_t hex_string_byte_count(std::string_view unmasked, std::size_t open, std::size_t close);

// The decoded name operand right before the operator at `p`.
std::optional<std::string> name_operand(std::string_view content, std::size_t p, std::size_t s);

}  // namespace folioscan::detector::content_mask
