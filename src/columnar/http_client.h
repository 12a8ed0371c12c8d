// The one HTTP client of the column cache: a libcurl share of name lookups and
// connections that every transfer joins, and the settings every transfer gets.
//
// Transfers speak http and https only, also after a redirect, follow at most
// kMaxRedirects of them, and give up on a connection that cannot be made or that
// stalls: a stalled download would otherwise hold its column's lock for good.
#pragma once

#include <chrono>
#include <mutex>

#include <curl/curl.h>

namespace columnar {

inline constexpr long kMaxRedirects = 5;

struct HttpClientSettings {
  std::chrono::seconds connect_timeout{15};
  // A transfer slower than one byte a second for this long is timed out.
  std::chrono::seconds stall_timeout{30};
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Applies the shared settings to a new transfer; false when curl refuses one.
  bool configure(CURL* easy) const;
  const HttpClientSettings& settings() const { return settings_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  HttpClientSettings settings_;
  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

}  // namespace columnar
