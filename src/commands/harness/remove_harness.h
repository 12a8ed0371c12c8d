// remove_harness: deletes the installed copy of one kind while no agent session
// runs; its sign-ins are stopped and its remembered sign-ins forgotten. Accounts
// and their folders stay for the next installation.
#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "base/result.h"
#include "commands/agent_runs/agent_sessions.h"
#include "commands/harness/harness_state.h"
#include "framework/core/runtime.h"

namespace commands::harness {

boost::asio::awaitable<base::Result<void, std::string>> remove_harness(std::shared_ptr<HarnessState> state,
                                                                     std::shared_ptr<agent_runs::AgentSessions> agents,
                                                                     framework::Runtime& runtime, HarnessKind kind);

}  // namespace commands::harness
