// Sign-in and sign-out through the programs' own commands.
//
// A sign-in runs the program's interactive sign-in as a child: its output lines go
// to the interface (the sign-in address as an event of its own), codes the
// interface submits go to its standard input, and it can be stopped at any time.
// A stop kills the child through its handle, so a child that has already been
// reaped is never signalled.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/harness/harness_state.h"
#include "platform/processes/child_process.h"

namespace commands::harness {

// Codes waiting to be written; far more than a sign-in ever asks for.
inline constexpr std::size_t kMaxQueuedCodes = 64;
// Error lines kept while standard output still runs.
inline constexpr std::size_t kMaxHeldErrorLines = 4096;

// Sends one event; false when nobody listens any more.
using EventSink = std::function<bool(const nlohmann::ordered_json& event)>;

struct SignInHandle {
  using LineQueue = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::string)>;
  using StopSignal = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  SignInHandle(boost::asio::io_context& io, std::shared_ptr<platform::ChildProcess> process)
      : lines(io, kMaxQueuedCodes), stop(io, 1), child(std::move(process)) {}

  LineQueue lines;
  StopSignal stop;  // keeps a notice given before the watcher waits
  std::shared_ptr<platform::ChildProcess> child;
};

std::vector<std::string> login_args(HarnessKind kind);
std::vector<std::string> logout_args(HarnessKind kind);

boost::asio::awaitable<base::Result<void, std::string>> start_harness_login(std::shared_ptr<HarnessState> state,
                                                                          HarnessKind kind,
                                                                          std::optional<std::string> account,
                                                                          EventSink events);
base::Result<void, std::string> submit_harness_login_code(HarnessState& state, HarnessKind kind,
                                                          const std::optional<std::string>& account,
                                                          std::string_view code);
// Removes the running sign-in of the key and stops it; nothing when none runs.
void stop_login(HarnessState& state, const AccountKey& key);
void cancel_harness_login(HarnessState& state, HarnessKind kind, const std::optional<std::string>& account);
boost::asio::awaitable<base::Result<void, std::string>> logout_harness(std::shared_ptr<HarnessState> state,
                                                                     HarnessKind kind,
                                                                     std::optional<std::string> account);

}  // namespace commands::harness
