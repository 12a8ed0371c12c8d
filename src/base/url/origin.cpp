// URL origins over Boost.URL.
#include "base/url/origin.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace base::url {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

constexpr unsigned kMaxPort = 65535;
constexpr unsigned kMaxOctet = 255;
constexpr std::size_t kMaxOctetDigits = 3;
constexpr unsigned kLoopbackFirstOctet = 127;

// Four decimal parts (RFC 3986 dec-octets), each at most 255, the first 127.
bool is_loopback_ipv4(std::string_view host) {
  unsigned parts = 0;
  std::size_t start = 0;
  for (;;) {
    const auto dot = host.find('.', start);
    const std::string_view part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // No leading zeros: resolvers read "010" as octal, and "08" as no address at all.
    if (part.empty() || part.size() > kMaxOctetDigits || (part.size() > 1 && part[0] == '0')) return false;
    unsigned value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > kMaxOctet || (parts == 0 && value != kLoopbackFirstOctet)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

bool name_char(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }

// The origin of an absolute URL whose host is a plain name, read from the text: the
// authority up to its end, user information and port split off.
std::optional<std::string> name_origin(const std::string& scheme, std::string_view text) {
  const auto slashes = text.find("://");
  if (slashes == std::string_view::npos) return std::nullopt;
  std::string_view authority = text.substr(slashes + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const auto colon = authority.find(':');
  const std::string_view name = authority.substr(0, colon);
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return name_char(c); })) {
    return std::nullopt;
  }
  std::string out = scheme + "://" + lower(name);
  if (colon == std::string_view::npos) return out;
  const std::string_view digits = authority.substr(colon + 1);
  if (digits.empty()) return out;
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size() || port > kMaxPort) return std::nullopt;
  if (port != default_port(scheme)) out += ":" + std::to_string(port);
  return out;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  const std::string lowered = lower(host);
  return lowered == "localhost" || lowered == "[::1]" || is_loopback_ipv4(lowered);
}

std::optional<unsigned> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<std::string> origin(std::string_view text) {
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::nullopt;
  const boost::urls::url_view& u = *parsed;
  const auto host = u.encoded_host();
  if (!u.has_authority() || host.empty()) return std::nullopt;
  const std::string scheme = lower(std::string_view(u.scheme().data(), u.scheme().size()));
  // Boost.URL 1.81 reads "http://127.0.0.1.example.com/" as the address 127.0.0.1 followed
  // by the path ".example.com/". After an authority a path starts with "/"; when it does
  // not, the host is the name as written, read from the text itself.
  if (!u.encoded_path().empty() && !u.encoded_path().starts_with("/")) return name_origin(scheme, text);
  std::string out = scheme + "://" + lower(std::string_view(host.data(), host.size()));
  if (u.has_port() && !u.port().empty()) {
    const unsigned port = u.port_number();
    if (port != default_port(scheme)) out += ":" + std::to_string(port);
  }
  return out;
}

}  // namespace base::url
