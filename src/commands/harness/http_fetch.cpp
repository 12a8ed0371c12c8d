#include "commands/harness/http_fetch.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "base/url/origin.h"

namespace commands::harness {

namespace {

constexpr long kMaxRedirects = 10;

struct Transfer {
  const FetchSink* sink = nullptr;
  CURL* curl = nullptr;
  bool started = false;
  std::uint64_t received = 0;
  std::optional<FetchFailure> failure;  // set when we stopped the transfer
};

// Whether the headers of the final response are in: a 3xx curl follows is not.
bool start_once(Transfer& t) {
  if (t.started) return !t.failure;
  t.started = true;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400 && status <= 599) {
    t.failure = FetchFailure{FetchFailure::Stage::kStatus, fmt::format("HTTP status {}", status)};
    return false;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  std::optional<std::uint64_t> total;
  if (length >= 0) total = static_cast<std::uint64_t>(length);
  if (total && *total > t.sink->max_bytes) {
    t.failure = FetchFailure{FetchFailure::Stage::kBody, fmt::format("the body exceeds {} bytes", t.sink->max_bytes)};
    return false;
  }
  if (t.sink->on_start) {
    if (auto refused = t.sink->on_start(total)) {
      t.failure = FetchFailure{FetchFailure::Stage::kBody, *refused};
      return false;
    }
  }
  return true;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t bytes = size * count;
  if (!start_once(t)) return 0;
  t.received += bytes;
  if (t.received > t.sink->max_bytes) {
    t.failure = FetchFailure{FetchFailure::Stage::kBody, fmt::format("the body exceeds {} bytes", t.sink->max_bytes)};
    return 0;
  }
  if (auto refused = t.sink->on_piece(std::string_view(data, bytes))) {
    t.failure = FetchFailure{FetchFailure::Stage::kBody, *refused};
    return 0;
  }
  return bytes;
}

struct CurlCloser {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

bool is_allowed_registry(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  auto scheme = url.substr(0, scheme_end);
  auto authority = url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // A user part could make the address read as another host to a reader; none is needed.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  if (host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return false;
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  return base::url::is_loopback_host(host);
}

base::Result<std::string, std::string> registry_base() {
  std::string base(kDefaultRegistry);
  if (const char* value = std::getenv("VANTRELO_HARNESS_REGISTRY"); value && *value) {
    if (!is_allowed_registry(value)) {
      return base::Err(std::string("VANTRELO_HARNESS_REGISTRY must be an https address, or http on loopback"));
    }
    base = value;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

base::Result<void, FetchFailure> http_get(const std::string& url, const FetchSink& sink) {
  std::unique_ptr<CURL, CurlCloser> curl(curl_easy_init());
  if (!curl) return base::Err(FetchFailure{FetchFailure::Stage::kPrepare, "curl_easy_init failed"});
  Transfer t;
  t.sink = &sink;
  t.curl = curl.get();
  CURL* c = curl.get();
  bool set = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
             // Less than a byte a second for the read time-out is a stalled transfer.
             curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kReadTimeoutSeconds) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_WRITEDATA, &t) == CURLE_OK;
  if (!set) return base::Err(FetchFailure{FetchFailure::Stage::kPrepare, "the HTTP client refused its settings"});
  CURLcode rc = curl_easy_perform(c);
  if (t.failure) return base::Err(std::move(*t.failure));
  if (rc != CURLE_OK) {
    auto stage = t.started ? FetchFailure::Stage::kBody : FetchFailure::Stage::kSend;
    return base::Err(FetchFailure{stage, curl_easy_strerror(rc)});
  }
  // An empty body calls no write callback: the response is judged here.
  if (!start_once(t)) return base::Err(std::move(*t.failure));
  return base::Ok();
}

base::Result<std::string, FetchFailure> http_get_text(const std::string& url, std::uint64_t max_bytes) {
  std::string body;
  FetchSink sink;
  sink.max_bytes = max_bytes;
  sink.on_piece = [&body](std::string_view piece) -> std::optional<std::string> {
    body.append(piece);
    return std::nullopt;
  };
  TRY_VOID(http_get(url, sink));
  return body;
}

}  // namespace commands::harness
