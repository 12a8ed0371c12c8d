/*
 * Lets the page make HTTP requests in steps, with the exchange itself left to the platform's HTTP
 * client. The fetch command validates the arguments and answers with a resource number; fetch_send
 * uses that number to run the request on a blocking task and answers with the response head and a
 * new number for the body. The body is then collected or discarded by a separate command. The
 * stored request carries the cancel token and the sent flag, through which later commands affect
 * or are refused by a send in progress.
 */
#include "shell/facilities/http_facility.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <vector>

#include "framework/core/permissions.h"
#include "platform/http/http_exchange.h"
#include "platform/http/resolve_url.h"
#include "shell/facilities/facility_window.h"

namespace shell::facilities {

namespace {

constexpr std::uint64_t kFetchScope = 1;
// 1 MiB, passed to the client as the limit for the response head.
constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;

struct Response {
  platform::http::HttpHead head;
  std::string body;
};

class FetchBody : public framework::Resource {
 public:
  explicit FetchBody(std::string bytes) : bytes(std::move(bytes)) {}
  std::string bytes;
};

// Lives in the resource table from fetch until its send has finished. Only cancel and sent are
// meant to change once it is stored, since the sending task reads the other fields without a lock.
class FetchRequest : public framework::Resource {
 public:
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  long connect_timeout_ms = 0;
  int max_redirections = kDefaultMaxRedirections;
  platform::http::CancelToken cancel;
  std::atomic<bool> sent{false};
};

// A command without a scope allows no URL.
bool in_scope(const std::string& url) {
  const framework::Scope* scope = framework::find_command_scope(kFetchScope);
  return scope && framework::scope_allows(*scope, url);
}

// One exchange, without following redirects.
base::Result<Response, std::string> perform(FetchRequest& request, const std::string& url,
                                            const std::string& method, bool with_body,
                                            const HttpSettings& settings) {
  platform::http::HttpRequest http;
  http.url = url;
  http.method = method;
  for (const auto& [name, value] : request.headers) http.header_lines.push_back(name + ": " + value);
  // A view into the stored request, not a copy; the request must keep its body until http_send
  // returns.
  if (with_body && request.body) http.body = std::string_view(*request.body);
  http.decode_content = true;
  http.ca_file = settings.extra_ca_file;
  platform::http::HttpLimits limits;
  // Stays 0 when the page gave no usable connectTimeout.
  limits.connect_timeout = std::chrono::milliseconds(request.connect_timeout_ms);
  limits.max_body_bytes = settings.max_response_bytes;
  limits.max_head_bytes = kMaxHeaderBytes;
  Response response;
  platform::http::HttpHandlers handlers;
  // Writes into the local response by reference, which works because http_send returns only when
  // the exchange is over. It accepts every piece and leaves the size limit to max_body_bytes.
  handlers.on_body = [&response](std::string_view piece) {
    response.body.append(piece);
    return true;
  };
  // The token is passed by address, so a cancel from another thread reaches the running exchange.
  // It belongs to the request, not to one hop, and so covers the whole redirect chain.
  auto done = platform::http::http_send(std::move(http), limits, std::move(handlers),
                                        platform::http::ExchangeContext{nullptr, &request.cancel});
  // Tested before the result, so the page gets this message whatever error the abort produced, and
  // also when the cancel came just as the exchange succeeded.
  if (request.cancel.cancelled()) return base::Err(std::string("the request was cancelled"));
  if (!done.ok()) {
    if (done.error().kind == platform::http::HttpFailure::Kind::kBodyTooLarge) {
      return base::Err(std::string("the response body is larger than the limit"));
    }
    return base::Err(done.error().text);
  }
  // The head arrives only as the return value, after the body pieces have already been collected.
  response.head = std::move(done).value();
  return response;
}

// Follows redirects itself, so that each target is checked against the scope first.
base::Result<Response, std::string> send(FetchRequest& request, const HttpSettings& settings) {
  std::string url = request.url;
  std::string method = request.method;
  bool with_body = true;
  for (int hop = 0;; ++hop) {
    auto response = perform(request, url, method, with_body, settings);
    if (!response.ok()) return response;
    const long s = response->head.status;
    auto location = response->head.header("Location");
    // Both conditions are needed to go on: a 304, or a 302 that names no target, is returned to
    // the page as the final response.
    if (s < 300 || s > 399 || !location) return response;
    // hop counts the redirects already followed. With a maximum of 1, the redirect at hop 0 is
    // followed and one at hop 1 fails; with 0, none is followed.
    if (hop >= request.max_redirections) return base::Err(std::string("too many redirects"));
    auto next = platform::http::resolve_url(url, std::string(*location));
    // A target that cannot be resolved gets the same refusal as one outside the scope.
    if (!next || !in_scope(*next)) return base::Err(std::string(framework::kFacilityRefused));
    url = *next;
    // 303, and 301/302 after a POST, turn into a GET without a body, as browsers do.
    if (s == 303 || ((s == 301 || s == 302) && method == "POST")) {
      // A PUT answered with 303 goes on as GET, while a PUT answered with 301, 307 or 308 is
      // repeated with its body. with_body never turns true again, so later hops stay without one.
      method = method == "HEAD" ? "HEAD" : "GET";
      with_body = false;
    }
  }
}

// Checks everything before the request is stored, so perform can join header lines and pass the
// method on without checking again. The first bad argument ends the parse with an error.
base::Result<std::shared_ptr<FetchRequest>, std::string> request_from(const Json& args) {
  auto request = std::make_shared<FetchRequest>();
  auto url = framework::string_arg(args, "url");
  if (!url.ok()) return base::Err(url.error());
  request->url = *url;
  if (auto m = args.find("method"); m != args.end() && !m->is_null()) {
    if (!m->is_string() || m->get<std::string>().empty() || m->get<std::string>().size() > 32) {
      return base::Err(std::string("invalid args `method`: expected a method name"));
    }
    for (char c : m->get<std::string>()) {
      // Letters only, which keeps spaces and line breaks out of the request line.
      if (!std::isalpha(static_cast<unsigned char>(c))) return base::Err(std::string("invalid args `method`"));
    }
    request->method = m->get<std::string>();
  }
  if (auto h = args.find("headers"); h != args.end() && !h->is_null()) {
    if (!h->is_array()) return base::Err(std::string("invalid args `headers`: expected a list of pairs"));
    for (const auto& pair : *h) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return base::Err(std::string("invalid args `headers`: expected a list of pairs"));
      }
      auto name = pair[0].get<std::string>();
      auto value = pair[1].get<std::string>();
      // Line breaks would let a value write further headers.
      if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
        return base::Err(std::string("invalid args `headers`: a header holds a line break"));
      }
      request->headers.emplace_back(std::move(name), std::move(value));
    }
  }
  if (auto d = args.find("data"); d != args.end() && !d->is_null()) {
    std::string bytes;
    if (d->is_string()) {
      bytes = d->get<std::string>();
    } else if (d->is_binary()) {  // a long byte list, as its bytes (base/json/command_body.h)
      // The size is known before the bytes are copied, so a body over the limit costs no second
      // buffer.
      if (d->get_binary().size() > kMaxHttpRequestBytes) {
        return base::Err(std::string("the request body is larger than the limit"));
      }
      bytes.assign(d->get_binary().begin(), d->get_binary().end());
    } else if (d->is_array()) {
      if (d->size() > kMaxHttpRequestBytes) return base::Err(std::string("the request body is larger than the limit"));
      for (const auto& b : *d) {
        // The check precedes the cast to char, which would otherwise turn 256 into 0 unnoticed.
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
          return base::Err(std::string("invalid args `data`: expected bytes"));
        }
        bytes.push_back(static_cast<char>(b.get<std::uint64_t>()));
      }
    } else {
      return base::Err(std::string("invalid args `data`: expected bytes or text"));
    }
    request->body = std::move(bytes);
  }
  if (auto t = args.find("connectTimeout"); t != args.end() && t->is_number_unsigned()) {
    // The minimum is taken in 64 bits before narrowing. 5000 stays 5000 and 700000 becomes 600000;
    // a negative or fractional number is ignored.
    request->connect_timeout_ms = static_cast<long>(std::min<std::uint64_t>(t->get<std::uint64_t>(), 600000));
  }
  if (auto r = args.find("maxRedirections"); r != args.end() && r->is_number_unsigned()) {
    // Capped at 50, which also bounds the loop in send; without a usable value the default stays.
    request->max_redirections = static_cast<int>(std::min<std::uint64_t>(r->get<std::uint64_t>(), 50));
  }
  return request;
}

// A list of pairs and not an object, so repeated headers such as Set-Cookie all survive, in order.
Json headers_json(const Response& r) {
  Json out = Json::array();
  for (const auto& [n, v] : r.head.headers) out.push_back(Json::array({n, v}));
  return out;
}

// The result always holds a value: a url that is absent or not text becomes an empty string.
std::optional<std::string> url_of(const Json& args) {
  auto it = args.find("url");
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void register_http_facility(framework::FacilityRouter& router, HttpSettings settings) {
  router.add_sync(
      "plugin:http|fetch",
      [](FacilityCall& call) -> FacilityResult {
        auto request = request_from(call.args);
        if (!request.ok()) return base::Err(request.error());
        return Json(resources(call.app).add(*request));
      },
      url_of);
  router.add("plugin:http|fetch_send", [settings](FacilityCall& call, framework::InvokeResolver resolver) {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return std::move(resolver).reject_text(rid.error());
    auto request = resources(call.app).get<FetchRequest>(*rid);
    if (!request) return std::move(resolver).reject_text("request " + std::to_string(*rid) + " not found");
    // Sets the flag and reads its old value in one step, so two sends racing on one number cannot
    // both start.
    if (request->sent.exchange(true)) return std::move(resolver).reject_text("the request was sent already");
    auto* app = &call.app;
    // The resolver is moved into the task, which makes the lambda mutable and leaves the task to
    // give the answer. The app is captured by pointer and must still exist when the task runs.
    app->runtime().spawn_blocking([app, rid = *rid, request, settings, resolver = std::move(resolver)]() mutable {
      auto response = send(*request, settings);
      // Closed only after the send, because fetch_cancel looks the request up by this number; from
      // here on a cancel finds nothing.
      resources(*app).close(rid);
      if (!response.ok()) return std::move(resolver).reject_text(response.error());
      Json out{{"status", response->head.status},
               {"url", response->head.effective_url},
               {"headers", headers_json(*response)},
               {"rid", resources(*app).add(std::make_shared<FetchBody>(std::move(response->body)))}};
      std::move(resolver).resolve_json(out);
    });
  });
  router.add("plugin:http|fetch_read_body", [](FacilityCall& call, framework::InvokeResolver resolver) {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return std::move(resolver).reject_text(rid.error());
    auto body = resources(call.app).get<FetchBody>(*rid);
    if (!body) return std::move(resolver).reject_text("body " + std::to_string(*rid) + " not found");
    // Removes the body from the table, so a second read reports it as not found; the shared
    // pointer keeps it alive for the next line.
    resources(call.app).close(*rid);
    std::move(resolver).resolve(framework::InvokeResponseBody{framework::Bytes(body->bytes.begin(), body->bytes.end())});
  });
  router.add_sync("plugin:http|fetch_cancel", [](FacilityCall& call) -> FacilityResult {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return base::Err(rid.error());
    // Signals the token without closing the request, which the sending task still has to do.
    // Cancelling an unknown or finished request answers null as well.
    if (auto request = resources(call.app).get<FetchRequest>(*rid)) request->cancel.cancel();
    return Json(nullptr);
  });
  router.add_sync("plugin:http|fetch_cancel_body", [](FacilityCall& call) -> FacilityResult {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return base::Err(rid.error());
    if (resources(call.app).get<FetchBody>(*rid)) resources(call.app).close(*rid);
    return Json(nullptr);
  });
}

}  // namespace shell::facilities
