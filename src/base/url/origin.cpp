// URL origins over Boost.URL.
#include "base/url/origin.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>
#include <cctype>

namespace base::url {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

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
  std::string out = scheme + "://" + lower(std::string_view(host.data(), host.size()));
  if (u.has_port() && !u.port().empty()) {
    const unsigned port = u.port_number();
    if (port != default_port(scheme)) out += ":" + std::to_string(port);
  }
  return out;
}

}  // namespace base::url
