/*
 * Runs a GET by translating between this folder's types and the exchange in platform/http. Options
 * become a request and limits, the two callbacks become handlers, and http_send calls them while
 * http_get waits for its result. Success gives the response head; a failure is folded into four
 * kinds, which a caller such as fetch_pieces switches on to word its own message. The phrase table
 * at the end turns a bare status number into text for such messages.
 */
#include "commands/browser/http_get.h"

#include "platform/http/http_exchange.h"

namespace commands::browser {
namespace {

using platform::http::HttpFailure;

// Only the status and the stated length cross over. An absent length stays absent, so a caller can
// tell it from a stated length of zero.
HttpHead head_of(const platform::http::HttpHead& head) { return HttpHead{head.status, head.content_length}; }

// A refused body and a failed handler both become Sink. Kinds not listed fall to Client, the one
// kind whose text is passed on, so a new failure that callers must tell apart needs its own case
// here.
HttpGetError::Kind kind_of(HttpFailure::Kind kind) {
  switch (kind) {
    case HttpFailure::Kind::kRefusedHead: return HttpGetError::Kind::Status;
    case HttpFailure::Kind::kBodyTooLarge: return HttpGetError::Kind::TooLarge;
    case HttpFailure::Kind::kRefusedBody:
    case HttpFailure::Kind::kHandlerFailed: return HttpGetError::Kind::Sink;
    default: return HttpGetError::Kind::Client;
  }
}

}  // namespace

base::Result<HttpHead, HttpGetError> http_get(const HttpGetOptions& options,
                                             const std::function<bool(const HttpHead&)>& on_head,
                                             const std::function<bool(std::string_view)>& on_piece) {
  platform::http::HttpRequest request;
  request.url = options.url;
  request.header_lines = options.headers;
  request.user_agent = options.user_agent;
  request.max_redirects = options.max_redirects;
  request.direct = options.no_proxy;
  platform::http::HttpLimits limits;
  limits.total_timeout = options.timeout;
  limits.max_body_bytes = options.max_body_bytes;
  platform::http::HttpHandlers handlers;
  // An empty callback leaves its handler unset; wrapped in the lambda it would throw when called.
  if (on_head) {
    // Capturing by reference holds because http_send is done with the handlers before http_get
    // returns. A false answer becomes kStop and comes back as Status: a 404 turned down by
    // fetch_pieces ends as "fetch failed: 404 Not Found".
    handlers.on_head = [&on_head](const platform::http::HttpHead& head) {
      return on_head(head_of(head)) ? platform::http::HeadAnswer::kTakeBody : platform::http::HeadAnswer::kStop;
    };
  }
  if (on_piece) handlers.on_body = on_piece;

  auto done = platform::http::http_send(std::move(request), limits, std::move(handlers));
  if (done.ok()) return head_of(*done);
  const HttpFailure& failure = done.error();
  // A failure before any response carries no head, which shows here as status 0 with no length.
  const HttpHead head = failure.head ? head_of(*failure.head) : HttpHead{};
  const HttpGetError::Kind kind = kind_of(failure.kind);
  // The client's own failures carry its text; the others are the caller's to word.
  return base::Err(HttpGetError{kind, kind == HttpGetError::Kind::Client ? failure.detail : std::string(), head});
}

// The views point at string literals, so they stay valid for good. A code without a case, such as
// 306 or 599, gets the placeholder, so status_line(599) gives "599 <unknown status code>".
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
