// Page class words.
#include "folioscan/intake/page_class_names.h"

#include <algorithm>

namespace folioscan::intake {

// A page not yet in the map gets an empty list first, so its first word is always appended.
void add_page_class_name(PageClassMap& classes, std::uint32_t page, std::string_view word) {
  auto& words = classes[page];
  if (std::find(words.begin(), words.end(), word) == words.end()) words.emplace_back(word);
}

}  // namespace folioscan::intake
