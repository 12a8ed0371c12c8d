// One HTTP GET over libcurl for the desktop services (update checks and downloads,
// plain byte fetches): http and https only, also on every redirect, a total time
// limit, and a body cap tested against the stated length and before every piece.
// Blocking: callers run it on the blocking pool or a thread of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace commands::browser {

struct HttpGetOptions {
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines
  std::string user_agent;
  std::chrono::milliseconds timeout{60000};
  long max_redirects = 0;  // 0: redirects are not followed
  std::uint64_t max_body_bytes = 0;
  bool no_proxy = false;  // for loopback addresses
};

struct HttpHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
};

struct HttpGetError {
  enum class Kind {
    Client,    // the client's own failure (connection, protocol, redirects, time limit)
    Status,    // on_head refused the response (a status the caller does not take)
    TooLarge,  // the stated length or the received bytes passed the cap
    Sink,      // on_piece refused a piece
  };
  Kind kind = Kind::Client;
  std::string text;   // the client's text for Kind::Client
  HttpHead head;      // what was known of the response when it stopped
};

// Calls on_head once with the final response's head (before any body), then on_piece
// for every piece of the body. Either returning false stops the transfer.
base::Result<HttpHead, HttpGetError> http_get(const HttpGetOptions& options,
                                             const std::function<bool(const HttpHead&)>& on_head,
                                             const std::function<bool(std::string_view)>& on_piece);

// The standard reason phrase ("Not Found"), or "<unknown status code>".
std::string_view reason_phrase(long status);
// "404 Not Found"
std::string status_line(long status);

}  // namespace commands::browser
