// detect_harness: whether one kind can be used for one account right now:
// "missing", "outdated", "signedOut" or "ready" (with what the probe learned of
// the user). Signed-in answers are remembered for a minute so that the interface's
// repeated asking does not start a process each time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/harness/harness_state.h"

namespace commands::harness {

struct HarnessStatus {
  enum class State { kReady, kSignedOut, kOutdated, kMissing };
  State state = State::kMissing;
  std::string path;
  std::optional<AccountIdentity> account;  // ready only
};

nlohmann::ordered_json harness_status_json(const HarnessStatus& status);

boost::asio::awaitable<base::Result<HarnessStatus, std::string>> detect_harness(std::shared_ptr<HarnessState> state,
                                                                               HarnessKind kind,
                                                                               std::optional<std::string> account,
                                                                               bool fresh);

}  // namespace commands::harness
