// The ToUnicode CMap parser: a tolerant scanner over a font's /ToUnicode
// stream that finds bfchar and bfrange sections by keyword, reads their hex
// strings, stops a section at the first token it does not expect, and never
// reports an error. One usecmap is honoured through the predefined UCS2 maps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folioscan/fonts/cmap.h"

namespace folioscan::fonts::tounicode {

// Absent when no bfchar pair and no bfrange entry gave a mapping.
std::optional<CMap> parse_cmap(std::string_view bytes);

// A source code: hex digits (after trimming and one optional '+') whose value
// fits in 16 bits.
std::optional<std::uint16_t> parse_hex_u16(std::u32string_view text);
// A destination hex string's text (UTF-16BE, or one Latin-1 byte).
std::optional<std::string> decode_bfchar_destination(std::u32string_view text);

}  // namespace folioscan::fonts::tounicode
