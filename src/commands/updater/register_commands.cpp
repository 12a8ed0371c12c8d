// check_for_update may download for half an hour: it runs on a thread of its own
// rather than holding a blocking-pool thread that long.
#include "commands/updater/register_commands.h"

#include <thread>

#include "commands/updater/check_for_update.h"
#include "commands/updater/staged_update.h"

namespace commands::updater {
namespace {

void reject(framework::InvokeResolver& resolver, const CommandError& error) {
  std::move(resolver).reject(to_ipc_error(error).dump());
}

// The thread is detached and may outlive this call, so it holds the config and state pointers and
// the resolver by value and never `call` itself.
void check_for_update_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto config = call.app().state_ptr<UpdaterConfig>();
  auto state = call.app().state_ptr<StagedUpdateState>();
  std::thread([config, state, resolver = std::move(resolver)]() mutable {
    try {
      auto result = check_for_update(*config, *state);
      if (!result.ok()) return reject(resolver, result.error());
      // `*result` is itself an optional: empty means there is no newer release, which is answered
      // with JSON null rather than as an error.
      if (*result) {
        std::move(resolver).resolve_json(**result);
      } else {
        std::move(resolver).resolve_json(nullptr);
      }
    } catch (const std::exception& failure) {
      // An exception leaving a thread function would end the whole process. One thrown after the
      // answer went out is dropped here, so the call is not answered twice.
      if (!resolver.answered()) std::move(resolver).reject_text(failure.what());
    }
  }).detach();
}

void restart_to_update_body(ipc::Call& call, framework::InvokeResolver resolver) {
  // `app` is captured by reference below and must outlive the spawned task. The task answers only
  // a failure; success goes on to end the program.
  framework::AppHandle& app = call.app();
  auto config = app.state_ptr<UpdaterConfig>();
  auto state = app.state_ptr<StagedUpdateState>();
  app.runtime().spawn([&app, config, state, resolver = std::move(resolver)]() mutable {
    auto result = restart_to_update(app, *config, *state);
    if (!result.ok()) reject(resolver, result.error());
  });
}

}  // namespace

void register_commands(ipc::CommandTable& table) {
  table.add_deferred("check_for_update", ipc::ExecMode::Async, check_for_update_body);
  table.add_deferred("restart_to_update", ipc::ExecMode::Async, restart_to_update_body);
}

void register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs, UpdaterConfig config) {
  if (!app.state_ptr<UpdaterConfig>()) app.manage(std::make_shared<UpdaterConfig>(std::move(config)));
  // A state registered at start-up may already hold a ready update, which a fresh, empty one would
  // lose.
  if (!app.state_ptr<StagedUpdateState>()) {
    app.manage(std::make_shared<StagedUpdateState>(dirs.local / kUpdatesDirName));
  }
}

}  // namespace commands::updater
