// The masked copy of a content stream: the same length, with comments, the
// bodies of literal and hexadecimal strings, and inline-image data (with its
// "ID" and "EI") replaced by spaces, so that a plain byte search for operators
// finds no false ones. Operands are read from the unmasked bytes.
#pragma once

#include <string>
#include <string_view>

#include "folioscan/detector/inline_image.h"

namespace folioscan::detector::content_mask {

// One copy and one left-to-right walk; `resolve` answers colour-space
// resource names of inline images. Never fails.
std::string mask_content(std::string_view content, const ColorSpaceResolver& resolve);

}  // namespace folioscan::detector::content_mask
