/*
 * Fetches over HTTP with a size cap and decides which registry address the installer uses.
 * http_get wraps the platform's http_send: its handlers note the stated length, stop at an error
 * status and hand the body to the caller's sink, and the outcome is then translated into a
 * FetchFailure stage. http_get_text is the same fetch with a sink that gathers the body into a
 * string. registry_base lets the environment replace the default address after is_allowed_registry
 * has passed it.
 */
#include "commands/harness/http_fetch.h"

#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "base/url/origin.h"
#include "platform/http/http_exchange.h"

namespace commands::harness {

namespace {

constexpr long kMaxRedirects = 10;

using platform::http::HttpFailure;

std::string too_large(std::uint64_t max_bytes) { return fmt::format("the body exceeds {} bytes", max_bytes); }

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
  // An empty variable counts as unset and leaves the default in place.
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
  platform::http::HttpRequest request;
  request.url = url;
  request.max_redirects = kMaxRedirects;
  platform::http::HttpLimits limits;
  limits.connect_timeout = std::chrono::seconds(kConnectTimeoutSeconds);
  limits.stall_timeout = std::chrono::seconds(kReadTimeoutSeconds);
  limits.max_body_bytes = sink.max_bytes;

  std::optional<std::uint64_t> total;
  // on_start comes with the first piece, or at the end for an empty body: after the
  // stated length has passed the cap.
  bool started = false;
  std::optional<std::string> refused;
  // Answers false when on_start refuses, leaving its text in `refused` for the error returned
  // below.
  auto start = [&]() -> bool {
    started = true;
    if (sink.on_start) refused = sink.on_start(total);
    return !refused;
  };
  platform::http::HttpHandlers handlers;
  handlers.on_head = [&](const platform::http::HttpHead& head) {
    total = head.content_length;
    // Other statuses let the body through; 404, for instance, stops here and comes back as
    // kStatus.
    const bool error_status = head.status >= 400 && head.status <= 599;
    return error_status ? platform::http::HeadAnswer::kStop : platform::http::HeadAnswer::kTakeBody;
  };
  handlers.on_body = [&](std::string_view piece) {
    if (!started && !start()) return false;
    refused = sink.on_piece(piece);
    return !refused;
  };

  auto done = platform::http::http_send(std::move(request), limits, std::move(handlers));
  if (done.ok()) {
    // An empty body never reaches on_body, so on_start is called here and can still refuse.
    if (!started && !start()) return base::Err(FetchFailure{FetchFailure::Stage::kBody, *refused});
    return base::Ok();
  }
  const HttpFailure& f = done.error();
  switch (f.kind) {
    case HttpFailure::Kind::kSetup:
      return base::Err(FetchFailure{FetchFailure::Stage::kPrepare, "the HTTP client refused its settings"});
    case HttpFailure::Kind::kRefusedHead:
      return base::Err(FetchFailure{FetchFailure::Stage::kStatus, fmt::format("HTTP status {}", f.head->status)});
    case HttpFailure::Kind::kBodyTooLarge:
      return base::Err(FetchFailure{FetchFailure::Stage::kBody, too_large(sink.max_bytes)});
    case HttpFailure::Kind::kRefusedBody: return base::Err(FetchFailure{FetchFailure::Stage::kBody, *refused});
    case HttpFailure::Kind::kHandlerFailed: return base::Err(FetchFailure{FetchFailure::Stage::kBody, f.detail});
    default:
      // The same broken connection is reported by how far the fetch got: before on_start it is
      // kSend, afterwards kBody.
      return base::Err(FetchFailure{started ? FetchFailure::Stage::kBody : FetchFailure::Stage::kSend, f.text});
  }
}

// On failure the part of the body gathered so far is dropped and just the failure is returned.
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
