// Upstream endpoint checks of the provider proxy, over Boost.URL.
//
// Only the scheme and the authority of an upstream URL matter (the rest is dropped), so
// only they are parsed: a stray character in a path that is thrown away anyway does not
// fail the URL.
#include "commands/ai/endpoint.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/text/ascii.h"
#include "base/url/origin.h"

namespace commands::ai {

using base::text::ascii_lower;

namespace {

namespace urls = boost::urls;

constexpr unsigned kMaxPort = 65535;

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

bool domain_char(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }

// The host and port parts of an authority, user information left out.
struct Authority {
  std::string_view host;
  std::string_view port;  // digits as written, empty when none
  bool bracketed = false;
  bool closed = true;     // a bracketed host has its closing bracket
  bool port_digits = true;
};

Authority split_authority(std::string_view authority) {
  Authority parts;
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view after;
  if (!authority.empty() && authority.front() == '[') {
    parts.bracketed = true;
    const auto close = authority.find(']');
    parts.closed = close != std::string_view::npos;
    if (!parts.closed) return parts;
    parts.host = authority.substr(0, close + 1);
    after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') parts.closed = false;
  } else {
    const auto colon = authority.find(':');
    parts.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) after = authority.substr(colon);
  }
  if (!after.empty()) parts.port = after.substr(1);
  parts.port_digits = std::all_of(parts.port.begin(), parts.port.end(), [](unsigned char c) { return std::isdigit(c); });
  return parts;
}

// One part of a numeric IPv4 host as URLs write it: decimal, octal after a leading "0",
// hexadecimal after "0x"; none when it is no such number.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
    if (part.empty()) return 0;  // "0x" alone is zero
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  // Longer than any part of an address can be: refused before it could overflow.
  constexpr std::size_t kMaxDigits = 32;
  if (part.size() > kMaxDigits) return std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, radix);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// The parts of a host split at ".", a single empty last part left out.
std::vector<std::string_view> host_parts(std::string_view host) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

// A host whose last part is a number is an IPv4 address to a URL parser (and to the
// connection made from it): "2130706433", "0177.0.0.1", "0x7f.1" and "127.0.0.1." all
// name 127.0.0.1. Its dotted form, "" for a host that is a name, or none when it ends in
// a number but is no valid address.
std::optional<std::string> numeric_ipv4_host(std::string_view host) {
  const auto parts = host_parts(host);
  const std::string_view last = parts.back();
  const bool digits = !last.empty() && std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); });
  if (!digits && !ipv4_number(last)) return std::string();
  constexpr std::size_t kMaxParts = 4;
  if (parts.size() > kMaxParts) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  constexpr std::uint64_t kByte = 256;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] >= kByte) return std::nullopt;
  }
  // The last part fills the bytes the others leave.
  std::uint64_t room = 1;
  for (std::size_t i = numbers.size(); i <= kMaxParts; ++i) room *= kByte;
  if (numbers.back() >= room) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace

base::Result<std::string, std::string> check_endpoint(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) {
    return base::Err(std::string("relative URL without a base"));
  }
  const std::string scheme = ascii_lower(text.substr(0, colon));
  const std::string_view rest = text.substr(colon + 1);
  const bool has_authority = rest.substr(0, 2) == "//";
  if (scheme != "http" && scheme != "https") {
    return base::Err("unsupported endpoint scheme: " + scheme);
  }
  if (!has_authority) return base::Err(std::string("endpoint has no host"));

  std::string_view authority = rest.substr(2);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  const Authority parts = split_authority(authority);
  if (parts.bracketed && !parts.closed) return base::Err(std::string("invalid IPv6 address"));
  if (!parts.port_digits) return base::Err(std::string("invalid port number"));
  if (parts.host.empty()) return base::Err(std::string("empty host"));
  std::string numeric;
  if (!parts.bracketed) {
    // Decided here, as the connection will read it, so that where the key may go and
    // where the request goes are one address.
    auto address = numeric_ipv4_host(ascii_lower(parts.host));
    if (!address) return base::Err(std::string("invalid IPv4 address"));
    numeric = std::move(*address);
  }
  const std::string origin = scheme + "://" + (numeric.empty() ? std::string(parts.host) : numeric);
  auto parsed = urls::parse_absolute_uri(origin);
  if (!parsed) {
    return base::Err(std::string(parts.bracketed ? "invalid IPv6 address" : "invalid domain character"));
  }
  const urls::url_view& url = *parsed;

  std::string host;
  // Boost.URL reads "127.0.0.1.example.com" as the address 127.0.0.1 followed by a path
  // ".example.com": a host that is not wholly an address is the name as written.
  const auto host_type = url.encoded_path().empty() ? url.host_type() : urls::host_type::name;
  switch (host_type) {
    case urls::host_type::ipv4: host = url.host_ipv4_address().to_string(); break;
    case urls::host_type::ipv6: host = "[" + url.host_ipv6_address().to_string() + "]"; break;
    case urls::host_type::name: {
      host = ascii_lower(parts.host);
      if (!std::all_of(host.begin(), host.end(), [](unsigned char c) { return domain_char(c); })) {
        return base::Err(std::string("invalid domain character"));
      }
      break;
    }
    default: return base::Err(std::string("invalid IPv6 address"));
  }
  if (host.empty()) return base::Err(std::string("empty host"));

  std::string base = scheme + "://" + host;
  if (!parts.port.empty()) {
    const std::string_view digits = parts.port;
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port > kMaxPort) {
      return base::Err(std::string("invalid port number"));
    }
    if (port != base::url::default_port(scheme)) base += ":" + std::to_string(port);
  }
  return base;
}

bool is_loopback_base(std::string_view base) {
  const auto slashes = base.find("://");
  if (slashes == std::string_view::npos) return false;
  const Authority parts = split_authority(base.substr(slashes + 3));
  return parts.closed && base::url::is_loopback_host(parts.host);
}

bool key_may_travel_to(std::string_view base) {
  auto parsed = urls::parse_absolute_uri(base);
  if (!parsed) return false;
  const std::string scheme = ascii_lower(std::string_view(parsed->scheme().data(), parsed->scheme().size()));
  return scheme == "https" || (scheme == "http" && is_loopback_base(base));
}

}  // namespace commands::ai
