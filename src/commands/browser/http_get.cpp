#include "commands/browser/http_get.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <mutex>

namespace commands::browser {
namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Slist {
  curl_slist* list = nullptr;
  ~Slist() { curl_slist_free_all(list); }
};

struct Transfer {
  CURL* easy = nullptr;
  const HttpGetOptions* options = nullptr;
  const std::function<bool(const HttpHead&)>* on_head = nullptr;
  const std::function<bool(std::string_view)>* on_piece = nullptr;
  HttpHead head;
  bool head_seen = false;
  bool location_seen = false;  // in the response whose head is arriving
  std::uint64_t received = 0;
  std::optional<HttpGetError::Kind> stopped;
};

HttpHead read_head(CURL* easy) {
  HttpHead head;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
    head.content_length = static_cast<std::uint64_t>(length);
  }
  return head;
}

// The head of the final response is complete once its blank line arrives and curl is
// not about to follow a redirect from it.
bool take_head(Transfer& t) {
  if (t.head_seen) return true;
  t.head_seen = true;
  t.head = read_head(t.easy);
  // The status decides first: a refused response is reported as such, whatever length
  // its error page states.
  if (*t.on_head && !(*t.on_head)(t.head)) {
    t.stopped = HttpGetError::Kind::Status;
    return false;
  }
  if (t.head.content_length && *t.head.content_length > t.options->max_body_bytes) {
    t.stopped = HttpGetError::Kind::TooLarge;
    return false;
  }
  return true;
}

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  std::string_view line(data, length);
  if (line.rfind("HTTP/", 0) == 0) {
    t.location_seen = false;
    return length;
  }
  if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
    t.location_seen = true;
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return length;
    // curl follows this one itself: its head is not the final response's.
    if (t.options->max_redirects > 0 && is_redirect(status) && t.location_seen) return length;
    return take_head(t) ? length : 0;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (!take_head(t)) return 0;
  if (t.received + length > t.options->max_body_bytes) {
    t.stopped = HttpGetError::Kind::TooLarge;
    return 0;
  }
  t.received += length;
  if (*t.on_piece && !(*t.on_piece)(std::string_view(data, length))) {
    t.stopped = HttpGetError::Kind::Sink;
    return 0;
  }
  return length;
}

}  // namespace

base::Result<HttpHead, HttpGetError> http_get(const HttpGetOptions& options,
                                             const std::function<bool(const HttpHead&)>& on_head,
                                             const std::function<bool(std::string_view)>& on_piece) {
  init_curl_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) return base::Err(HttpGetError{HttpGetError::Kind::Client, "could not set up the HTTP client", {}});
  Slist headers;
  for (const auto& line : options.headers) {
    curl_slist* next = curl_slist_append(headers.list, line.c_str());
    if (!next) return base::Err(HttpGetError{HttpGetError::Kind::Client, "could not set up the HTTP client", {}});
    headers.list = next;
  }
  Transfer t;
  t.easy = easy.get();
  t.options = &options;
  t.on_head = &on_head;
  t.on_piece = &on_piece;
  char error_buffer[CURL_ERROR_SIZE] = {0};
  CURL* e = easy.get();
  bool ok = curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_URL, options.url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_MAXREDIRS, options.max_redirects) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count())) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.list) == CURLE_OK;
  if (options.no_proxy) ok = ok && curl_easy_setopt(e, CURLOPT_NOPROXY, "*") == CURLE_OK;
  if (!options.user_agent.empty()) ok = ok && curl_easy_setopt(e, CURLOPT_USERAGENT, options.user_agent.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_HEADERDATA, &t) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_WRITEDATA, &t) == CURLE_OK;
  if (!ok) return base::Err(HttpGetError{HttpGetError::Kind::Client, "could not set up the HTTP client", {}});

  const CURLcode code = curl_easy_perform(e);
  if (t.stopped) return base::Err(HttpGetError{*t.stopped, {}, t.head});
  if (code != CURLE_OK) {
    std::string text = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    return base::Err(HttpGetError{HttpGetError::Kind::Client, std::move(text), t.head});
  }
  // A response without a body never reached the body callback.
  if (!t.head_seen && !take_head(t)) return base::Err(HttpGetError{*t.stopped, {}, t.head});
  return t.head;
}

std::string_view reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

std::string status_line(long status) { return std::to_string(status) + " " + std::string(reason_phrase(status)); }

}  // namespace commands::browser
