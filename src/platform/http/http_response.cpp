/*
 * Finds a response header by scanning the list in order; the returned view is valid only while the
 * head is unchanged.
 */
#include "platform/http/http_response.h"

#include "base/text/ascii.h"

namespace platform::http {

std::optional<std::string_view> HttpHead::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (base::text::ascii_equal_ignoring_case(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

}  // namespace platform::http
