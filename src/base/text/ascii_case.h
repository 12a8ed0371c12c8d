// ASCII case folding, for protocol tokens (schemes, header names, file suffixes) whose
// case rules are ASCII's alone; other bytes pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace base::text {

inline std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (auto& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace base::text
