// Loopback host and origin checks.
#include "commands/mcp/loopback_guard.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace commands::mcp {
namespace {

constexpr std::array<std::string_view, 3> kLoopbackNames = {"127.0.0.1", "localhost", "[::1]"};
constexpr std::size_t kMaxPortDigits = 5;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool valid_port(std::string_view digits) {
  return !digits.empty() && digits.size() <= kMaxPortDigits &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  for (auto name : kLoopbackNames) {
    if (host.size() < name.size() || !equals_ignoring_case(host.substr(0, name.size()), name)) continue;
    std::string_view rest = host.substr(name.size());
    if (rest.empty()) return true;
    if (rest.front() == ':' && valid_port(rest.substr(1))) return true;
  }
  return false;
}

bool is_loopback_origin(std::string_view origin) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (origin.size() > scheme.size() && equals_ignoring_case(origin.substr(0, scheme.size()), scheme)) {
      return is_loopback_host(origin.substr(scheme.size()));
    }
  }
  return false;
}

}  // namespace commands::mcp
