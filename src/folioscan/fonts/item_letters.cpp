// Letter tests over ICU's character classes.
#include "folioscan/fonts/item_letters.h"

#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::text_utils {

// Decodes the UTF-8 text and stops at the first plain letter, so an item with empty text gives
// false.
bool has_plain_letter(const common::TextItem& item) {
  for (char32_t c : fonts::text::decode_utf8(item.text))
    if (fonts::text::is_plain_letter(c)) return true;
  return false;
}

// The script test and the letter test must both hold.
bool is_rtl_letter(char32_t c) { return is_rtl_char(c) && fonts::text::is_plain_letter(c); }

}  // namespace folioscan::fonts::text_utils
