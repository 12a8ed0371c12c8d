// Loopback host and origin checks.
#include "commands/mcp/loopback_guard.h"

#include <algorithm>
#include <cctype>

#include "base/url/origin.h"

namespace commands::mcp {
namespace {

// Decides whether a Host or Origin value names this machine. An origin is first stripped of its
// http or https scheme, and the rest goes through the same host check as a bare Host value. The
// host check splits off an optional port, judges the port's form here and leaves the name itself
// to base::url::is_loopback_host. Whatever does not fit these forms is refused.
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

// For "[::1]:8080" the search starts at the "]" (index 4), finds the colon at 5 and leaves "[::1]"
// as the host. A bare "::1" is refused: its first colon makes ":1" the port, which is not all
// digits.
bool is_loopback_host(std::string_view host) {
  // The port follows the last ":" after a bracketed address, the only ":" otherwise.
  const auto close = host.rfind(']');
  const auto colon = host.find(':', close == std::string_view::npos ? 0 : close);
  if (colon != std::string_view::npos && !valid_port(host.substr(colon + 1))) return false;
  return base::url::is_loopback_host(host.substr(0, colon));
}

bool is_loopback_origin(std::string_view origin) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    // The strict ">" refuses a scheme with no host after it.
    if (origin.size() > scheme.size() && equals_ignoring_case(origin.substr(0, scheme.size()), scheme)) {
      return is_loopback_host(origin.substr(scheme.size()));
    }
  }
  return false;
}

}  // namespace commands::mcp
