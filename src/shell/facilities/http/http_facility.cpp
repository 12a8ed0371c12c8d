/*
 * Performs the page's HTTP requests with libcurl, split over several commands. The fetch command
 * checks the arguments and stores a request in the resource table; fetch_send runs it on a
 * blocking task, follows redirects, and answers with the status, headers and the number of a
 * second resource holding the body. The page then reads or drops that body, which removes it from
 * the table. Cancelling works through an atomic flag on the stored request, which the running
 * transfer polls.
 */
#include "shell/facilities/http/http_facility.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "framework/core/permissions.h"
#include "shell/facilities/common/facility_window.h"

namespace shell::facilities {

namespace {

constexpr std::uint64_t kFetchScope = 1;
// 1 MiB, counted over all the header blocks of one exchange.
constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;

struct Response {
  long status = 0;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class FetchBody : public framework::Resource {
 public:
  explicit FetchBody(std::string bytes) : bytes(std::move(bytes)) {}
  std::string bytes;
};

// A checked request waiting in the resource table. The fields up to max_redirections are filled in
// before it is stored and only read afterwards; the two atomics are what other threads may change
// while it is being sent.
class FetchRequest : public framework::Resource {
 public:
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  long connect_timeout_ms = 0;
  int max_redirections = kDefaultMaxRedirections;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> sent{false};
};

// What the curl callbacks share during one exchange. It holds bare pointers, so the response and
// the request's flag must outlive curl_easy_perform.
struct Transfer {
  Response* response;
  std::size_t max_bytes;
  const std::atomic<bool>* cancelled;
  std::size_t header_bytes = 0;
  bool too_large = false;
};

// Curl treats a return value other than n as a failed write and ends the transfer. With a limit of
// 10 and 8 bytes held, a piece of 2 is accepted, while a piece of 3 is dropped whole and sets
// too_large, which lets perform tell this case from other write errors.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (t->response->body.size() + n > t->max_bytes) {
    t->too_large = true;
    return 0;
  }
  t->response->body.append(data, n);
  return n;
}

// Curl calls this once for each complete header line, including the status line and the blank line
// at the end. "Location: /a" is stored as "Location" and "/a"; a line with no colon, such as the
// blank one, is skipped. Repeated names are kept as separate entries in arrival order.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // Not reset when a new status line clears the list, so a run of interim responses counts towards
  // the same limit.
  t->header_bytes += n;
  if (t->header_bytes > kMaxHeaderBytes) return 0;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.starts_with("HTTP/")) {
    t->response->headers.clear();  // a new response (after 100 Continue)
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    t->response->headers.emplace_back(line.substr(0, colon), value);
  }
  return n;
}

// A nonzero return makes curl abort. Curl also calls this while no data is moving, so a cancel
// takes effect on a stalled connection too.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

// With no scope registered for the command, the answer is no.
bool in_scope(const std::string& url) {
  const framework::Scope* scope = framework::find_command_scope(kFetchScope);
  return scope && framework::scope_allows(*scope, url);
}

// One exchange, without following redirects.
base::Result<Response, std::string> perform(const FetchRequest& request, const std::string& url,
                                            const std::string& method, bool with_body,
                                            const HttpSettings& settings) {
  CURL* curl = curl_easy_init();
  if (!curl) return base::Err(std::string("the HTTP client could not start"));
  Response response;
  Transfer transfer{&response, settings.max_response_bytes, &request.cancelled};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Any other scheme fails inside curl, whatever the URL says.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Transfers run on worker threads, where curl must not use signals for its timeouts.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Sets the verb only. HEAD also needs NOBODY below, or curl would wait for a body that never
  // comes; for a request with a body, this verb replaces the POST that POSTFIELDS implies.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (with_body && request.body) {
    // Curl does not copy these bytes, so request.body must stay unchanged until the transfer ends.
    // The explicit size lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  // Curl calls the progress function only when NOPROGRESS is off; without this line cancelling
  // would do nothing during a transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (request.connect_timeout_ms > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
  if (settings.extra_ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.extra_ca_file->c_str());
  CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  // The effective URL belongs to the handle, so it is copied before the cleanup below. The header
  // list is likewise freed only once the transfer is over.
  response.url = effective ? effective : url;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // The order matters: a cancel and an oversized body both surface as general curl errors, so they
  // are tested before code. A cancel that arrives just as the exchange succeeds still counts as
  // cancelled.
  if (request.cancelled) return base::Err(std::string("the request was cancelled"));
  if (transfer.too_large) return base::Err(std::string("the response body is larger than the limit"));
  if (code != CURLE_OK) return base::Err(std::string(curl_easy_strerror(code)));
  return response;
}

// Compares names without regard to case, so "location" matches "Location". Of repeated headers the
// first one wins.
std::optional<std::string> header(const Response& r, std::string_view name) {
  for (const auto& [n, v] : r.headers) {
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return v;
    }
  }
  return std::nullopt;
}

// The redirect target resolved against the current URL.
std::optional<std::string> resolve_location(const std::string& base, const std::string& location) {
  CURLU* u = curl_url();
  std::optional<std::string> out;
  // The base must be set first, because curl resolves a relative second URL against what the
  // handle already holds: path /x/y with "z" gives /x/z. An absolute location replaces the base.
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    // The text is allocated by curl, so it is copied into out and then released with curl_free,
    // which accepts null.
    if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) out = text;
    curl_free(text);
  }
  curl_url_cleanup(u);
  return out;
}

// Follows redirects itself, so that each target is checked against the scope first.
base::Result<Response, std::string> send(const FetchRequest& request, const HttpSettings& settings) {
  std::string url = request.url;
  std::string method = request.method;
  bool with_body = true;
  for (int hop = 0;; ++hop) {
    auto response = perform(request, url, method, with_body, settings);
    if (!response.ok()) return response;
    const long s = response->status;
    auto location = header(*response, "Location");
    // A 3xx without a Location, such as 304, is a final answer and goes to the page as it is.
    if (s < 300 || s > 399 || !location) return response;
    // With max_redirections 2, hops 0 and 1 are followed and a redirect at hop 2 fails, so at most
    // three exchanges take place. With 0, the first redirect is already an error.
    if (hop >= request.max_redirections) return base::Err(std::string("too many redirects"));
    auto next = resolve_location(url, *location);
    if (!next || !in_scope(*next)) return base::Err(std::string(framework::kFacilityRefused));
    url = *next;
    // 303, and 301/302 after a POST, turn into a GET without a body, as browsers do.
    if (s == 303 || ((s == 301 || s == 302) && method == "POST")) {
      // 307 and 308 do not come here and keep both method and body, as does a 301 after PUT. Once
      // dropped, the body stays dropped for all later hops.
      method = method == "HEAD" ? "HEAD" : "GET";
      with_body = false;
    }
  }
}

// Builds a request from the page's arguments, or returns an error naming the bad one. For method,
// headers and data, null means the same as absent and leaves the default.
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
      // Measured before the copy, so an oversized body is never duplicated.
      if (d->get_binary().size() > kMaxHttpRequestBytes) {
        return base::Err(std::string("the request body is larger than the limit"));
      }
      bytes.assign(d->get_binary().begin(), d->get_binary().end());
    } else if (d->is_array()) {
      if (d->size() > kMaxHttpRequestBytes) return base::Err(std::string("the request body is larger than the limit"));
      for (const auto& b : *d) {
        // Each element must be a whole number from 0 to 255; 256, -1 and 1.5 are refused.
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
    // Capped before the cast, so a huge number cannot overflow: 900000 becomes 600000 ms, which is
    // ten minutes. A value of another type is ignored and leaves 0, for which perform sets no
    // timeout of its own.
    request->connect_timeout_ms = static_cast<long>(std::min<std::uint64_t>(t->get<std::uint64_t>(), 600000));
  }
  if (auto r = args.find("maxRedirections"); r != args.end() && r->is_number_unsigned()) {
    request->max_redirections = static_cast<int>(std::min<std::uint64_t>(r->get<std::uint64_t>(), 50));
  }
  return request;
}

Json headers_json(const Response& r) {
  Json out = Json::array();
  for (const auto& [n, v] : r.headers) out.push_back(Json::array({n, v}));
  return out;
}

// A missing or non-text url gives an empty string, not nullopt.
std::optional<std::string> url_of(const Json& args) {
  auto it = args.find("url");
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void register_http_facility(framework::FacilityRouter& router, HttpSettings settings) {
  static std::once_flag once;
  // Curl's global set-up must come before any transfer and should run once per process, even if
  // the facility is registered again.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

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
    // The exchange is atomic, so of two simultaneous sends only one gets past this line.
    if (request->sent.exchange(true)) return std::move(resolver).reject_text("the request was sent already");
    auto* app = &call.app;
    // The exchange blocks, so it runs on a task of its own. The task shares ownership of the
    // request, but holds the app by plain pointer, so the app must outlive it.
    app->runtime().spawn_blocking([app, rid = *rid, request, settings, resolver = std::move(resolver)]() mutable {
      auto response = send(*request, settings);
      // The request stays in the table until now so that fetch_cancel can find it while it is
      // being sent. It is closed on success and failure alike.
      resources(*app).close(rid);
      if (!response.ok()) return std::move(resolver).reject_text(response.error());
      Json out{{"status", response->status},
               {"url", response->url},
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
    // A body can be read once. Closing drops the table's reference, while the local pointer keeps
    // the bytes alive for the answer.
    resources(call.app).close(*rid);
    std::move(resolver).resolve(framework::InvokeResponseBody{framework::Bytes(body->bytes.begin(), body->bytes.end())});
  });
  router.add_sync("plugin:http|fetch_cancel", [](FacilityCall& call) -> FacilityResult {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return base::Err(rid.error());
    // Only raises the flag; the sending task notices it and closes the request. A number that
    // finds no request still answers null.
    if (auto request = resources(call.app).get<FetchRequest>(*rid)) request->cancelled = true;
    return Json(nullptr);
  });
  router.add_sync("plugin:http|fetch_cancel_body", [](FacilityCall& call) -> FacilityResult {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return base::Err(rid.error());
    // Looked up as a body first, so a number that finds none closes nothing.
    if (resources(call.app).get<FetchBody>(*rid)) resources(call.app).close(*rid);
    return Json(nullptr);
  });
}

}  // namespace shell::facilities
