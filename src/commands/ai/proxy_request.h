// Reading a proxy_ai_request call: its headers and raw body, before anything is sent or
// registered. A failure here refuses the command with a plain text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace commands::ai {

struct ProxyRequest {
  std::uint32_t channel_id = 0;
  std::string provider;
  std::string path;
  std::string method;
  // The caller's own headers, decoded from "request-headers"; a repeated name kept its
  // last value.
  std::map<std::string, std::string> headers;
  std::optional<std::string> upstream;
  std::optional<std::string> cancel;
  // Sent unchanged; empty means the request has no body.
  std::vector<std::uint8_t> body;
};

// A request header of the call by case-insensitive name, as raw bytes.
using HeaderLookup = std::function<std::optional<std::string_view>(std::string_view name)>;

// "request-headers must be base64-encoded JSON"
std::string request_headers_error_text();

// Whether a header value counts as text: tabs and visible ASCII only.
bool is_header_text(std::string_view value);

// Decodes "request-headers": standard base64 with padding of a JSON object of texts.
base::Result<std::map<std::string, std::string>, std::string> decode_request_headers(std::string_view value);

// Reads the headers in the order the refusals are checked. `raw_body` is null when the
// call's payload arrived as JSON rather than bytes.
base::Result<ProxyRequest, std::string> read_proxy_request(const HeaderLookup& header,
                                                           const std::vector<std::uint8_t>* raw_body);

}  // namespace commands::ai
