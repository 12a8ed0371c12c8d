// Generated base encoding tables: the four standard encodings as 256-entry
// code-to-character arrays, Symbol and ZapfDingbats as sorted (code, char) pairs.
#pragma once

#include <cstdint>

namespace folioscan::fonts {

inline constexpr std::uint32_t kNoChar = 0xFFFFFFFF;

struct CodeCharPair {
  std::uint8_t code;
  std::uint32_t ch;
};

extern const std::uint32_t kStandardEncoding[256];
extern const std::uint32_t kWinAnsiEncoding[256];
extern const std::uint32_t kMacRomanEncoding[256];
extern const std::uint32_t kMacExpertEncoding[256];
extern const CodeCharPair kSymbolEncodingPairs[189];
extern const CodeCharPair kZapfDingbatsEncodingPairs[202];

}  // namespace folioscan::fonts
