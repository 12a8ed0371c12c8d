// The byte classes the content masking and the operand readers test: where a
// regular token ends, and what may follow an operator keyword.
#pragma once

#include "folioscan/common/content_bytes.h"

namespace folioscan::detector::content_mask {

// Content white space or one of % ( ) / < > [ ] { }.
constexpr bool is_delimiter_or_space(unsigned char b) {
  return common::is_content_white_space(b) || b == '%' || b == '(' || b == ')' || b == '/' || b == '<' ||
         b == '>' || b == '[' || b == ']' || b == '{' || b == '}';
}

// Content white space or one of % ( / < [ : a byte that may follow an operator.
constexpr bool is_token_start_or_space(unsigned char b) {
  return common::is_content_white_space(b) || b == '%' || b == '(' || b == '/' || b == '<' || b == '[';
}

}  // namespace folioscan::detector::content_mask
