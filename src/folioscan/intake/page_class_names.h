// The class words a conversion gives pages whose text it does not trust, in
// the order they are added to a page, and the page-to-words map they go in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace folioscan {

inline constexpr std::string_view kInvisibleTextLayer = "invisible_text_layer";
inline constexpr std::string_view kScanned = "scanned";
inline constexpr std::string_view kVectorText = "vector_text";

// Page number (from 1) -> its class words, in the order added.
using PageClassMap = std::map<std::uint32_t, std::vector<std::string>>;

namespace intake {

// Appends the word to the page's list unless the list holds it already.
void add_page_class_name(PageClassMap& classes, std::uint32_t page, std::string_view word);

}  // namespace intake
}  // namespace folioscan
