// The body of local_mutate: one named mutation on a research database through the
// store state, and the change notice it sends afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/commands/app_commands.h"
#include "store/commands/store_changed.h"

namespace store::commands {

struct MutateCall {
  std::string db;
  std::string fn_name;
  Json args;
  std::optional<bool> silent;
  std::optional<std::string> step;
  std::optional<std::string> agent;
};

// The notice after a successful mutation, or none (records:cache, notes:submitSteps,
// and notes:submitSnapshot unless its answer carries "values": true).
std::optional<StoreChanged> mutation_change(std::string_view db, std::string_view fn_name, const Json& result);

// Runs the mutation holding the research-database lock and, inside it, the registry
// lock; announces the change after both are released. A failure announces nothing.
JsonResult local_mutate(state::StoreState& state, const ChangeEmitter& emit, const MutateCall& call);

}  // namespace store::commands
