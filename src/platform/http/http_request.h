// What one HTTP exchange sends and the bounds it keeps: plain values, so that callers
// need nothing of libcurl. Each caller picks its own limits; none is implied here
// beyond what the fields' defaults say.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

struct HttpRequest {
  std::string url;
  // An HTTP token, sent as given; "HEAD" asks for the head alone.
  std::string method = "GET";
  // "Name: value" lines; "Name:" keeps libcurl from sending a header of its own.
  std::vector<std::string> header_lines;
  // Sent as it stands; it must outlive the exchange. None: no body, not even an empty one.
  std::optional<std::string_view> body;
  std::string user_agent;  // empty: no User-Agent header
  // Redirects followed, each to http or https only; 0 answers a 3xx as it is.
  long max_redirects = 0;
  // Never through a proxy from the environment (the loopback interface, which a proxy
  // cannot reach).
  bool direct = false;
  // Offers the encodings libcurl can undo and hands over the decoded body.
  bool decode_content = false;
  // Certificates trusted in place of the system's.
  std::optional<std::string> ca_file;
};

struct HttpLimits {
  // 0: libcurl's own limit for a connection.
  std::chrono::milliseconds connect_timeout{0};
  // The whole exchange, redirects included; 0: none.
  std::chrono::milliseconds total_timeout{0};
  // Less than a byte a second for this long is a stalled transfer; 0: no such limit.
  std::chrono::seconds stall_timeout{0};
  // From the start until the final response's head has arrived, apart from the
  // connection's limit: a server may think long before it answers; 0: none.
  std::chrono::milliseconds head_timeout{0};
  // After the head, between two pieces of the body, a body held back for the receiver
  // included (the wait counts from the last piece or the resume); 0: none.
  std::chrono::milliseconds idle_timeout{0};
  // Body bytes the handlers are given, tested against the stated length before the first
  // piece and against every piece; none: the handler bounds what it keeps.
  std::optional<std::uint64_t> max_body_bytes;
  // Head bytes of every response of the exchange together; none: no cap.
  std::optional<std::uint64_t> max_head_bytes;
};

}  // namespace platform::http
