// The HTTP facility: the page's own requests on the program's HTTP client, http and https only,
// within the HTTP scopes (any HTTPS address, plain HTTP to the local machine);
// every redirect is checked against the same scope before it is followed, and the
// response body is capped.
//
// fetch makes a request and answers its number; fetch_send performs it and answers
// the status, the final URL, the headers and the number of the body; fetch_read_body
// answers the body's bytes once; fetch_cancel and fetch_cancel_body let go early.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "framework/core/facility_router.h"

namespace shell::facilities {

inline constexpr std::size_t kMaxHttpResponseBytes = 256u * 1024u * 1024u;
inline constexpr std::size_t kMaxHttpRequestBytes = 256u * 1024u * 1024u;
inline constexpr int kDefaultMaxRedirections = 10;

struct HttpSettings {
  // Certificates trusted instead of the system's (a test's own authority).
  std::optional<std::string> extra_ca_file;
  std::size_t max_response_bytes = kMaxHttpResponseBytes;
};

void register_http_facility(framework::FacilityRouter& router, HttpSettings settings);

}  // namespace shell::facilities
