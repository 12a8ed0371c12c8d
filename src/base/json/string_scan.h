// Finding, inside JSON string text, the next byte that needs a closer look:
// a quote, a backslash, a control character or a byte from 0x80 up (the
// start or middle of a multi-byte sequence, which is then validated byte by
// byte). Everything before it is plain ASCII that a string keeps as it is.
//
// The same search comes in several widths. The program is built for plain
// x86-64, so the wider ones are compiled for their instruction sets alone
// and chosen at run time from what the processor offers; all give the same
// answer on every input (the tests compare them on each other).
#pragma once

#include <cstdint>

namespace base::json {

enum class ScanWidth : uint8_t {
  kBest,     // the widest one the running processor supports
  kScalar,   // 8 bytes at a time in general-purpose registers
  kSse2,     // 16 bytes
  kAvx2,     // 32 bytes
  kAvx512,   // 64 bytes
};

// First byte of [p, end) that needs a closer look, or end when there is none.
// Never reads outside [p, end).
using FindSpecialFn = const char* (*)(const char* p, const char* end);

// The search of a width; a width the processor lacks gives the widest it has
// below that one (kBest gives the widest of all).
FindSpecialFn find_special_for(ScanWidth width);

// Whether the running processor can do a width (kScalar always can).
bool scan_width_supported(ScanWidth width);

}  // namespace base::json
