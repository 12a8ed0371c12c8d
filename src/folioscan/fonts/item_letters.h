// Letter tests over items and characters that the line-direction decision of
// run assembly and the text utilities share.
#pragma once

#include "folioscan/common/text_item.h"

namespace folioscan::fonts::text_utils {

// Some character of the item's text is a letter that is no combining mark.
bool has_plain_letter(const common::TextItem& item);
// A letter, no combining mark, of a right-to-left script.
bool is_rtl_letter(char32_t c);

}  // namespace folioscan::fonts::text_utils
