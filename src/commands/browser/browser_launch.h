// Starting a headless browser with a fresh profile and opening its DevTools socket.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/browser/browser_sessions.h"
#include "commands/browser/devtools_pump.h"

namespace commands::browser {

inline constexpr std::chrono::seconds DEVTOOLS_WAIT_LIMIT{15};
inline constexpr std::chrono::milliseconds DEVTOOLS_POLL_INTERVAL{100};
inline constexpr std::chrono::seconds VERSION_REQUEST_TIMEOUT{10};
// The largest DevTools message taken from the browser (screenshots are large).
inline constexpr std::uint64_t kMaxDevtoolsMessageBytes = 256ull << 20;

struct LaunchedBrowser {
  std::string id;
  std::string ws_url;
  std::string kind;
  std::uint32_t pid = 0;
  std::string download_path;
};

nlohmann::ordered_json to_json(const LaunchedBrowser& launched);

struct LaunchOptions {
  std::optional<std::string> path_env;  // none: this process's PATH
  std::chrono::milliseconds wait_limit = DEVTOOLS_WAIT_LIMIT;
};

// Blocks while the browser starts (on the blocking pool); the pump then runs on `io`.
base::Result<LaunchedBrowser, std::string> browser_launch(boost::asio::io_context& io,
                                                          std::shared_ptr<BrowserSessions> sessions,
                                                          std::shared_ptr<platform::ProcessGroups> groups,
                                                          EventSink on_event, const LaunchOptions& options = {});

// The DevTools URL to open: the browser's own answer when it names 127.0.0.1 at
// `port` with the ws scheme, else ws://127.0.0.1:PORT followed by the port file's
// path (or "/devtools/browser").
std::string devtools_url(std::uint16_t port, const std::string& port_file_path,
                         const std::optional<std::string>& announced);

}  // namespace commands::browser
