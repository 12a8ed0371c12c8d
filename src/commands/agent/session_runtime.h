// What carries a running session: the input forwarder and the watcher, both
// coroutines on the session's strand (no thread per session).
//
// The watcher ends the session once both outputs have ended and the child has exited,
// or when the child has exited and its outputs stay open past kExitDrainGrace (a
// descendant still holds the pipes: its group is ended), or on a stop. It then sends the one "exit"
// event, removes its own entry from the table (never a later session's with the same
// id) and, for a session without workspace, its folder unless the id runs again.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "commands/agent_runs/agent_sessions.h"
#include "commands/agent_runs/line_events.h"

namespace commands::agent {

using agent_runs::EventSink;

// How long output may go on after the child itself has exited.
inline constexpr std::chrono::milliseconds kExitDrainGrace{500};

inline constexpr std::string_view kDeliveryFailure = "could not deliver message to harness";

// AgentEvent: the session events, the same shapes as a one-shot run's.
using AgentEvent = agent_runs::CliEvent;

boost::asio::awaitable<bool> pump_lines(platform::ChildProcess::Pipe& pipe, agent_runs::OutputStream which,
                                        const EventSink& events, const agent_runs::ChannelRoom& room = {});

boost::asio::awaitable<void> forward_stdin(std::shared_ptr<agent_runs::AgentSession> session, EventSink events);

struct WatchTarget {
  std::string session_id;
  std::shared_ptr<agent_runs::AgentSessions> table;
  std::optional<std::string> workspace;
  agent_runs::ChannelRoom room;
};

boost::asio::awaitable<void> watch_session(std::shared_ptr<agent_runs::AgentSession> session, WatchTarget target,
                                           EventSink events);

// Starts both coroutines on the session's strand.
void run_session(const boost::asio::any_io_executor& strand, std::shared_ptr<agent_runs::AgentSession> session,
                 WatchTarget target, EventSink events);

}  // namespace commands::agent
