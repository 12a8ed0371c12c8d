// The pump of one browser session: relays DevTools messages between the interface and
// the browser until the session ends, then ends the browser, unregisters the session,
// reports "closed" once and deletes the profile folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <nlohmann/json.hpp>

#include "commands/browser/browser_sessions.h"
#include "platform/processes/unique_fd.h"

namespace commands::browser {

// Where the session's events go; false once nobody can take them.
using EventSink = std::function<bool(const nlohmann::ordered_json& event)>;

using DevtoolsSocket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

inline constexpr int PROFILE_REMOVE_ATTEMPTS = 10;
inline constexpr std::chrono::milliseconds PROFILE_REMOVE_RETRY_DELAY{200};

struct PumpParts {
  std::unique_ptr<DevtoolsSocket> socket;
  std::shared_ptr<platform::ChildProcess> child;
  int exit_fd = -1;  // a pidfd of the browser of our own, readable once it has exited
  std::shared_ptr<BrowserSession> session;
  std::shared_ptr<BrowserSessions> sessions;
  EventSink on_event;
  std::string id;
  std::filesystem::path profile;
};

// Starts the pump on the session's strand; nobody waits for it.
void start_devtools_pump(PumpParts parts);

nlohmann::ordered_json message_event(std::string data);
nlohmann::ordered_json error_event(std::string message);
nlohmann::ordered_json closed_event(std::string reason);

// The exit code as the reasons and errors show it: the status, or 128 + the signal.
int exit_code_of(const platform::ExitStatus& status);

}  // namespace commands::browser
