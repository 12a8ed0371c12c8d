// JSON-RPC envelopes of the tool server: constants, and the success and error
// responses as HTTP answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/mcp/http_answer.h"

namespace commands::mcp {

inline constexpr std::string_view kProtocolVersion = "2026-07-28";
inline constexpr std::string_view kServerName = "vantrelo-local";
inline constexpr std::string_view kServerTitle = "Vantrelo";
inline constexpr std::string_view kServerVersion = "1";
inline constexpr std::int64_t kToolListTtlMs = 300000;
inline constexpr std::int64_t kDiscoverTtlMs = 3600000;
inline constexpr std::string_view kCacheScope = "private";

inline constexpr std::int32_t kParseError = -32700;
inline constexpr std::int32_t kMethodNotFound = -32601;
inline constexpr std::int32_t kInvalidParams = -32602;
inline constexpr std::int32_t kHeaderMismatch = -32020;
inline constexpr std::int32_t kUnsupportedVersion = -32022;

// Status 200, the result with `resultType` and `_meta` appended.
HttpAnswer rpc_result(const nlohmann::ordered_json& id, nlohmann::ordered_json result);
// Status 404 for -32601, else 400.
HttpAnswer rpc_error(const nlohmann::ordered_json& id, std::int32_t code, std::string message,
                     std::optional<nlohmann::ordered_json> data = std::nullopt);

}  // namespace commands::mcp
