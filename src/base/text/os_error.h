// The text of an operating-system error in the form the interface shows:
// "No such file or directory (os error 2)".
#pragma once

#include <cstring>
#include <string>
#include <system_error>

namespace base {

inline std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

inline std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
    return os_error_text(ec.value());
  }
  return ec.message();
}

}  // namespace base
