/*
 * Recognizes a start by link from the arguments alone, without parsing the URL beyond its scheme.
 */
#include "shell/startup/deep_link.h"

#include <algorithm>

namespace shell {

std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes) {
  if (args.size() != 2) return std::nullopt;
  const std::string& url = args[1];
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string scheme = url.substr(0, colon);
  // "ABC:x" matches a listed "abc", so `schemes` must be in lower case; the link is returned
  // unchanged.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return std::nullopt;
  return url;
}

}  // namespace shell
