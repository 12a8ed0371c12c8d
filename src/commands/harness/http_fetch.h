// HTTP GETs of the installer: the registry's metadata and the package archive.
//
// Only http and https are spoken, redirects included; bodies are capped. Where a
// GET stops tells the caller which message to give: before any response, at an
// error status, or while the body streamed in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace commands::harness {

inline constexpr long kConnectTimeoutSeconds = 30;
// The longest wait for the next piece of data.
inline constexpr long kReadTimeoutSeconds = 60;
inline constexpr std::uint64_t kMaxMetadataBytes = 8 * 1024 * 1024;
inline constexpr std::uint64_t kMaxArchiveBytes = 2ull * 1024 * 1024 * 1024;

// The built-in registry, replaced by $VANTRELO_HARNESS_REGISTRY when that is an
// https address, or an http one on the loopback interface. Without a trailing "/".
inline constexpr std::string_view kDefaultRegistry = "https://registry.npmjs.org";
base::Result<std::string, std::string> registry_base();
// Whether an address may serve as the registry.
bool is_allowed_registry(std::string_view url);

struct FetchFailure {
  enum class Stage {
    kPrepare,   // the client could not be set up
    kSend,      // no response
    kStatus,    // an error status (400 to 599)
    kBody,      // the body broke off, or a callback refused it
  };
  Stage stage;
  std::string message;
};

struct FetchSink {
  // Called once the response is known to succeed, before its first piece; `total` is
  // the content length when the response gives one. An error text stops the fetch.
  std::function<std::optional<std::string>(std::optional<std::uint64_t> total)> on_start;
  // Each piece in order; an error text stops the fetch.
  std::function<std::optional<std::string>(std::string_view piece)> on_piece;
  std::uint64_t max_bytes = kMaxArchiveBytes;
};

// A failure from a callback comes back as kBody with the callback's text.
base::Result<void, FetchFailure> http_get(const std::string& url, const FetchSink& sink);

// A whole small body.
base::Result<std::string, FetchFailure> http_get_text(const std::string& url, std::uint64_t max_bytes);

}  // namespace commands::harness
