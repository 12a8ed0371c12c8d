// The upstream exchange over the program's HTTP client: the page's back-pressure holds
// the body, the cancel signal ends the exchange at once, and each limit of the proxy's
// time-outs ends it with an error naming that limit.
#include "commands/ai/forward_request.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

#include <fmt/format.h>

#include "commands/ai/header_filter.h"
#include "commands/ai/proxy_request.h"
#include "platform/http/cancel_token.h"
#include "platform/http/http_exchange.h"

namespace commands::ai {
namespace {

using platform::http::HttpFailure;
using platform::http::HttpHead;
using Kind = HttpFailure::Kind;

constexpr std::string_view kAborted = "request aborted";

// "30 s", or "250 ms" for a limit that is no whole number of seconds.
std::string duration_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return fmt::format("{} s", limit.count() / 1000);
  return fmt::format("{} ms", limit.count());
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The head as the page gets it: names in lower case, the last of a repeated name, and
// nothing that is no header text.
std::map<std::string, std::string> page_headers(const HttpHead& head) {
  std::map<std::string, std::string> headers;
  for (const auto& [name, raw] : head.headers) {
    const std::string_view value = trim(raw);
    if (!is_http_token(name) || !is_header_text(value)) continue;
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    headers[lowered] = std::string(value);
  }
  return headers;
}

// What the handlers have seen of the channel.
struct Relay {
  EventSink* sink = nullptr;
  bool head_sent = false;
  bool channel_closed = false;
  bool callback_failed = false;

  bool send(const nlohmann::ordered_json& event) {
    try {
      if (sink->send(event)) return true;
      channel_closed = true;
    } catch (...) {
      callback_failed = true;
    }
    return false;
  }
  bool send_head(const HttpHead& head) {
    head_sent = true;
    return send(AiStreamEvent::status(head.status, page_headers(head)));
  }
};

platform::http::HttpHandlers relay_handlers(Relay& relay) {
  platform::http::HttpHandlers handlers;
  handlers.on_head = [&relay](const HttpHead& head) {
    return relay.send_head(head) ? platform::http::HeadAnswer::kTakeBody : platform::http::HeadAnswer::kStop;
  };
  handlers.on_body = [&relay](std::string_view piece) {
    return relay.send(AiStreamEvent::chunk(piece.data(), piece.size()));
  };
  handlers.has_room = [&relay](const platform::http::ResumeBody& resume) {
    if (relay.sink->has_room()) return true;
    relay.sink->when_room(resume);
    return false;
  };
  return handlers;
}

// libcurl would otherwise add headers of its own that the caller did not ask for: a form
// content type for a body and a 100-continue wait for a large one.
std::vector<std::string> header_lines(const PreparedRequest& request) {
  std::vector<std::string> lines = request.header_lines;
  const bool caller_typed = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    constexpr std::string_view kName = "content-type";
    return l.size() > kName.size() && strncasecmp(l.c_str(), kName.data(), kName.size()) == 0 &&
           (l[kName.size()] == ':' || l[kName.size()] == ';');
  });
  if (!request.body.empty() && !caller_typed) lines.emplace_back("Content-Type:");
  lines.emplace_back("Expect:");
  return lines;
}

// The error text of an exchange that ended without reaching its end.
std::string describe(const HttpFailure& failure, bool head_sent, const ProxyTimeouts& timeouts) {
  switch (failure.kind) {
    case Kind::kHeadTimedOut:
      return "error sending request: no response head within " + duration_text(timeouts.response_head);
    case Kind::kIdleTimedOut:
      return std::string("request or response body error: ") +
             (failure.body_held ? "the page took nothing for " : "nothing arrived for ") + duration_text(timeouts.idle);
    case Kind::kTimedOut:
      if (!failure.connected) {
        return "error sending request: no connection to the upstream within " + duration_text(timeouts.connect);
      }
      break;
    case Kind::kSetup:
    case Kind::kBadRequest: return "builder error: " + failure.detail;
    default: break;
  }
  return (head_sent ? "request or response body error: " : "error sending request: ") + failure.detail;
}

}  // namespace

base::Result<void, std::string> forward_request(const PreparedRequest& request, EventSink& sink,
                                                CancelSignal* cancel, const ProxyTimeouts& timeouts) {
  // The signal's watcher cancels this exchange's token; the permit is taken once the
  // exchange has answered it, as the signal's one watcher that is cancelled.
  platform::http::CancelToken token;
  std::size_t waker = 0;
  if (cancel) waker = cancel->add_waker([&token] { token.cancel(); });
  struct Unwatch {
    CancelSignal* cancel;
    std::size_t waker;
    ~Unwatch() {
      if (cancel) cancel->remove_waker(waker);
    }
  } unwatch{cancel, waker};
  if (cancel && cancel->try_take()) {
    sink.send(AiStreamEvent::error(kAborted));
    return base::Ok();
  }

  platform::http::HttpRequest http;
  http.url = request.url;
  http.method = request.method;
  http.header_lines = header_lines(request);
  if (!request.body.empty()) {
    http.body = std::string_view(reinterpret_cast<const char*>(request.body.data()), request.body.size());
  }
  http.direct = request.direct;  // never a redirect: a 3xx is the page's answer
  platform::http::HttpLimits limits;
  limits.connect_timeout = timeouts.connect;
  limits.head_timeout = timeouts.response_head;
  limits.idle_timeout = timeouts.idle;

  Relay relay{&sink};
  const auto result = platform::http::http_send(std::move(http), limits, relay_handlers(relay), {nullptr, &token});
  if (!result.ok() && result.error().kind == Kind::kCancelled) {
    if (cancel) (void)cancel->try_take();
    sink.send(AiStreamEvent::error(kAborted));
    return base::Ok();
  }
  if (relay.channel_closed) return base::Ok();
  if (relay.callback_failed) return base::Err(std::string("request or response body error: channel failure"));
  if (!result.ok()) return base::Err(describe(result.error(), relay.head_sent, timeouts));
  sink.send(AiStreamEvent::done());
  return base::Ok();
}

}  // namespace commands::ai
