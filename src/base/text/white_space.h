// The Unicode White_Space property: the one white-space test of the program. Its 25
// code points have stood unchanged since Unicode 6.3, so a table serves without ICU.
#pragma once

namespace base::text {

constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace base::text
