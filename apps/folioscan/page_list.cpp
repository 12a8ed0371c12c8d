#include "page_list.h"

#include <cstdlib>
#include <string>

namespace folioscan::cli {

std::optional<std::set<std::uint32_t>> parse_pages(std::string_view list) {
  // Ranges wider than this are refused rather than expanded.
  constexpr std::uint32_t kMaxRange = 1000000;
  std::set<std::uint32_t> out;
  while (!list.empty()) {
    auto comma = list.find(',');
    std::string part(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    auto dash = part.find('-');
    char* end = nullptr;
    unsigned long a = std::strtoul(part.c_str(), &end, 10);
    unsigned long b = a;
    if (dash != std::string::npos) {
      if (end != part.c_str() + dash) return std::nullopt;
      b = std::strtoul(part.c_str() + dash + 1, &end, 10);
    }
    if (part.empty() || *end != '\0' || a == 0 || b < a || b - a > kMaxRange || b > 0xFFFFFFFFul)
      return std::nullopt;
    for (unsigned long p = a; p <= b; ++p) out.insert(static_cast<std::uint32_t>(p));
  }
  return out;
}

}  // namespace folioscan::cli
