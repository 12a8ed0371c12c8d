// The provider proxy's exchange.
#include "commands/ai/proxy_exchange.h"

#include "commands/ai/ai_log.h"
#include "commands/ai/endpoint.h"
#include "commands/ai/header_filter.h"
#include "commands/ai/providers.h"

namespace commands::ai {

base::Result<PreparedRequest, std::string> prepare_request(const ProxyRequest& request, const SecretReader& read_key) {
  const std::string& path = request.path;
  if (path.empty() || path.front() != '/' || path.find("://") != std::string::npos) {
    return base::Err(std::string("path must be an absolute path, not a URL"));
  }
  const Provider* provider = find_provider(request.provider);
  if (!provider) return base::Err("unknown provider: " + request.provider);

  std::string base(provider->default_base);
  if (request.upstream) {
    TRY_ASSIGN(base, check_endpoint(*request.upstream));
  }

  // A failure of the store returns its own text here, while a store that holds nothing gives
  // "no-key" below. The key is required even when the base turns out to be one it is not sent to.
  TRY_ASSIGN(auto key, read_key(provider->secret_name));
  if (!key) return base::Err(std::string("no-key"));

  if (!is_http_token(request.method)) return base::Err(std::string("invalid HTTP method"));

  PreparedRequest prepared;
  prepared.url = base + path;
  prepared.method = request.method;
  // This assignment replaces the whole list, and the filter drops the caller's own auth headers,
  // so the provider's key line can only be added afterwards.
  TRY_ASSIGN(prepared.header_lines, forwarded_header_lines(request.headers));
  // Plain http to another machine would show the key to everyone on the way; such an
  // upstream gets the request without it.
  if (key_may_travel_to(base)) {
    if (!is_header_value(*key)) return base::Err(std::string("builder error: the stored key is not a header value"));
    prepared.header_lines.push_back(std::string(provider->auth_header) + ": " + provider->auth_value(*key));
  } else {
    ai_log().warn("[ai] the {} key is not sent to {}: plain http to another machine would show it on the way; "
                  "use https, or the loopback interface for a local server", request.provider, base);
  }
  prepared.body = request.body;
  prepared.direct = is_loopback_base(base);
  return prepared;
}

void run_proxy_exchange(const ProxyRequest& request, AiState& state, const SecretReader& read_key, EventSink& sink) {
  std::shared_ptr<CancelSignal> cancel;
  // Registered before the key is read, which may block: forward_request looks at the signal first,
  // before it sends anything.
  if (request.cancel) cancel = register_cancel(state, *request.cancel);
  base::Result<void, std::string> outcome = base::Ok();
  // An exception becomes an error outcome, so the cancel id is still unregistered below and the
  // page still gets its error event.
  try {
    auto prepared = prepare_request(request, read_key);
    outcome = prepared.ok() ? forward_request(*prepared, sink, cancel.get(), state.timeouts()) : base::Err(std::move(prepared).error());
  } catch (const std::exception& failure) {
    outcome = base::Err(std::string("request failed: ") + failure.what());
  } catch (...) {
    outcome = base::Err(std::string("request failed"));
  }
  if (request.cancel) unregister_cancel(state, *request.cancel);
  // An aborted exchange has sent its own error event and comes back as Ok, so it is not reported
  // twice.
  if (!outcome.ok()) {
    try {
      sink.send(AiStreamEvent::error(outcome.error()));
    } catch (...) {
      // The channel is gone; there is nobody left to tell.
    }
  }
}

}  // namespace commands::ai
