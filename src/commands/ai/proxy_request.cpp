// Headers and body of proxy_ai_request.
#include "commands/ai/proxy_request.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/text/base64.h"
#include "framework/core/channel.h"

namespace commands::ai {
namespace {

// A text header: absent, or present with bytes other than text, both count as absent.
std::optional<std::string> text_header(const HeaderLookup& header, std::string_view name) {
  auto value = header(name);
  // An empty value passes is_header_text, so a header that is present but empty counts as given.
  if (!value || !is_header_text(*value)) return std::nullopt;
  // Copied, since the lookup gives only a view of bytes owned elsewhere.
  return std::string(*value);
}

}  // namespace

std::string request_headers_error_text() { return "request-headers must be base64-encoded JSON"; }

bool is_header_text(std::string_view value) {
  // The bounds leave out DEL (0x7F) and every byte from 0x80 up, so UTF-8 text beyond ASCII is no
  // header text.
  return std::all_of(value.begin(), value.end(),
                     [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

base::Result<std::map<std::string, std::string>, std::string> decode_request_headers(std::string_view value) {
  const auto decoded = base::text::decode_base64_strict(value);
  if (!decoded) return base::Err(request_headers_error_text());
  // The false turns parse exceptions off; malformed JSON comes back as a discarded value, tested
  // next.
  const auto json = nlohmann::json::parse(*decoded, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return base::Err(request_headers_error_text());
  std::map<std::string, std::string> headers;
  for (const auto& [name, field] : json.items()) {
    // One field that is no string refuses the whole object: {"a":"x","b":1} fails rather than
    // losing b. Names and values are not checked as header fields here; forwarded_header_lines
    // does that later.
    if (!field.is_string()) return base::Err(request_headers_error_text());
    headers[name] = field.get<std::string>();
  }
  return headers;
}

base::Result<ProxyRequest, std::string> read_proxy_request(const HeaderLookup& header,
                                                           const std::vector<std::uint8_t>* raw_body) {
  ProxyRequest request;
  const auto channel = text_header(header, "channel");
  // An absent header and one that is no channel reference end in the same refusal.
  const auto channel_id = channel ? framework::Channel::parse_reference(*channel) : std::nullopt;
  if (!channel_id) return base::Err(std::string("missing channel header"));
  request.channel_id = *channel_id;

  auto provider = text_header(header, "provider");
  if (!provider) return base::Err(std::string("missing provider header"));
  request.provider = std::move(*provider);
  auto path = text_header(header, "path");
  if (!path) return base::Err(std::string("missing path header"));
  request.path = std::move(*path);
  auto method = text_header(header, "method");
  if (!method) return base::Err(std::string("missing method header"));
  request.method = std::move(*method);

  const auto encoded = text_header(header, "request-headers");
  if (!encoded) return base::Err(request_headers_error_text());
  TRY_ASSIGN(request.headers, decode_request_headers(*encoded));

  // Both are optional, so no refusal here. Without an upstream the provider's default base is
  // used; without a cancel id no signal is registered.
  request.upstream = text_header(header, "upstream");
  request.cancel = text_header(header, "cancel");
  // Null and empty differ: null means the payload was not raw and is refused, an empty vector is a
  // request without a body. Tested last, so a missing header is reported first.
  if (!raw_body) return base::Err(std::string("request body must arrive raw"));
  request.body = *raw_body;
  return request;
}

}  // namespace commands::ai
