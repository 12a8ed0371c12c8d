// Letter tests over ICU's character classes.
#include "folioscan/extractor/item_letters.h"

#include "folioscan/extractor/char_classes.h"

namespace folioscan::text_utils {

// Scans the item's decoded code points up to the first plain letter, so empty text gives false;
// the second test also demands a right-to-left character.
bool has_plain_letter(const extractor::TextItem& item) {
  for (char32_t c : extractor::chars::to_u32(item.text))
    if (extractor::chars::is_plain_letter(c)) return true;
  return false;
}

bool is_rtl_letter(char32_t c) { return extractor::chars::is_rtl(c) && extractor::chars::is_plain_letter(c); }

}  // namespace folioscan::text_utils
