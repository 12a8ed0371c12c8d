// The account commands: add (a pending account with its folder), list, switch on
// or off, and remove (signed out, then deleted with its folder).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "base/result.h"
#include "commands/agent_runs/agent_sessions.h"
#include "commands/harness/harness_state.h"

namespace commands::harness {

// Eight lower-case hex digits: the start of a random version-4 UUID.
std::string new_account_id();

base::Result<Account, std::string> add_harness_account(HarnessState& state, HarnessKind kind,
                                                       std::optional<std::string> label);
std::vector<Account> list_harness_accounts(HarnessState& state, HarnessKind kind);
base::Result<void, std::string> set_harness_account_enabled(HarnessState& state, HarnessKind kind,
                                                            const std::string& id, bool enabled);
boost::asio::awaitable<base::Result<void, std::string>> remove_harness_account(
    std::shared_ptr<HarnessState> state, std::shared_ptr<agent_runs::AgentSessions> agents, HarnessKind kind,
    std::string id);

}  // namespace commands::harness
