// local_mutate.
#include "store/commands/mutate_command.h"

#include <array>
#include <algorithm>

#include "store/mutations/run_mutation.h"

namespace store::commands {
namespace {

// The mutations after which the registry's listing (names, counts) may differ.
constexpr std::array<std::string_view, 9> kRegistryMutations = {
    "records:insert",   "records:removeMany",  "products:insert",  "products:remove",     "products:removeMany",
    "databases:rename", "databases:customize", "operations:apply", "operations:finalize",
};

}  // namespace

// Runs a named mutation and decides from its name and answer what to announce. Some mutations
// announce nothing, and a snapshot does so only when its answer says that values changed. Any
// other name gives a notice, with the registry flag set if the name is in kRegistryMutations. A
// new mutation that alters the listing must be added there, or its notice will carry false.
std::optional<StoreChanged> mutation_change(std::string_view db, std::string_view fn_name, const Json& result) {
  if (fn_name == "records:cache" || fn_name == "notes:submitSteps") return std::nullopt;
  if (fn_name == "notes:submitSnapshot") {
    auto values = result.is_object() ? result.find("values") : result.end();
    // The type is tested before get<bool>, which throws on anything but a boolean; "values": 1
    // therefore gives no notice.
    if (!result.is_object() || values == result.end() || !values->is_boolean() || !values->get<bool>())
      return std::nullopt;
  }
  bool registry = std::find(kRegistryMutations.begin(), kRegistryMutations.end(), fn_name) != kRegistryMutations.end();
  return StoreChanged{std::string(db), registry};
}

JsonResult local_mutate(state::StoreState& state, const ChangeEmitter& emit, const MutateCall& call) {
  // An absent silent counts as false. The flag goes only to the mutation and does not hold back
  // the notice below.
  localdb::MutationOptions options{call.step, call.agent, call.silent.value_or(false)};
  TRY_ASSIGN(Json result, state.with_database(call.db, [&](sqlite::Connection& research) {
    return state.with_registry([&](sqlite::Connection& registry) {
      return localdb::run_mutation(research, registry, call.db, call.fn_name, call.args, options);
    });
  }));
  if (auto change = mutation_change(call.db, call.fn_name, result)) emit(*change);
  return result;
}

}  // namespace store::commands
