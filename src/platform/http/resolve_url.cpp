/*
 * Resolves a URL reference with libcurl's own URL parser, using one handle that frees itself on
 * every return.
 */
#include "platform/http/resolve_url.h"

#include <memory>

#include "platform/http/curl_setup.h"

namespace platform::http {

std::optional<std::string> resolve_url(const std::string& base, const std::string& reference) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return std::nullopt;
  // The base goes first: a relative URL set over it is resolved against it, so path /x/y with "z"
  // gives /x/z.
  if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string resolved(text);
  curl_free(text);
  return resolved;
}

}  // namespace platform::http
