// The one HTTP client of the column cache: a share of name lookups and connections
// that every transfer joins, and the settings every transfer gets.
//
// Transfers speak http and https only, also after a redirect, follow at most
// kMaxRedirects of them, and give up on a connection that cannot be made or that
// stalls: a stalled download would otherwise hold its column's lock for good.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/http/connection_share.h"
#include "platform/http/http_request.h"

namespace columnar {

inline constexpr long kMaxRedirects = 5;

struct HttpClientSettings {
  std::chrono::seconds connect_timeout{15};
  // A transfer slower than one byte a second for this long is timed out.
  std::chrono::seconds stall_timeout{30};
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings = {}) : settings_(settings) {}
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The limits of a transfer whose body may take up to max_body_bytes.
  platform::http::HttpLimits limits(std::uint64_t max_body_bytes) const;
  const platform::http::ConnectionShare& share() const { return share_; }
  const HttpClientSettings& settings() const { return settings_; }

 private:
  HttpClientSettings settings_;
  platform::http::ConnectionShare share_;
};

}  // namespace columnar
