#include "composition/composition.h"

#include <chrono>
#include <string>

#include "composition/updater_config_from.h"

#include "columnar/commands/register_commands.h"
#include "columnar/export/local_rebuild_requests.h"
#include "commands/agent/register_commands.h"
#include "commands/ai/register_commands.h"
#include "commands/browser/browser_sessions.h"
#include "commands/browser/register_commands.h"
#include "commands/files/save_commands.h"
#include "commands/harness/register_commands.h"
#include "commands/mcp/register_commands.h"
#include "commands/updater/exit_steps.h"
#include "commands/updater/register_commands.h"
#include "platform/processes/process_groups.h"
#include "shell/commands/shell_commands.h"
#include "shell/config/app_config.h"
#include "store/commands/register_commands.h"

namespace composition {
namespace {

// The secrets are kept under the application identifier of the registered configuration.
std::string secret_service(framework::AppHandle& app) {
  const auto config = app.state_ptr<shell::AppConfig>();
  return config && !config->identifier.empty() ? config->identifier : shell::kIdentifier;
}

commands::updater::UpdaterConfig updater_config(framework::AppHandle& app) {
  const auto config = app.state_ptr<shell::AppConfig>();
  return config ? updater_config_from(*config) : commands::updater::UpdaterConfig{};
}

}  // namespace

base::Result<void, std::string> register_shared_states(framework::AppHandle& app, const platform::paths::AppDirs& dirs) {
  // The configuration, the main window's flags and the child process groups come
  // first: every later state and command may use them.
  shell::register_states(app);
  if (!app.state_ptr<platform::ProcessGroups>()) {
    // What a crashed earlier run left running goes before this run starts anything.
    const auto record = dirs.local / "processes";
    platform::end_strays(record);
    app.manage(platform::ProcessGroups::recorded_in(record));
  }
  // One line per module state, in start-up order: the AI state, the save streams and
  // the tool-server state; then from the data folders the updater, column-cache,
  // store, browser, harness and agent-session states,
  // e.g. TRY_VOID(store::register_state(app, dirs));
  commands::ai::register_state(app, secret_service(app));
  commands::files::register_state(app);
  commands::mcp::register_state(app);
  commands::updater::register_state(app, dirs, updater_config(app));
  columnar::commands::register_state(app, dirs);
  TRY_VOID(store::commands::register_state(app, dirs));
  columnar::exporter::register_local_rebuild_requests(app);
  commands::browser::register_state(app, dirs);
  TRY_VOID(commands::harness::register_state(app, dirs));
  commands::agent::register_state(app, dirs);
  auto exit_steps = std::make_shared<commands::updater::ExitSteps>();
  exit_steps->set_end_sessions([&app] { end_sessions(app); });
  app.manage(exit_steps);
  return base::Ok();
}

void end_sessions(framework::AppHandle& app) {
  // Browsers first (their profiles go with them), then the agent sessions.
  constexpr std::chrono::seconds kBrowserSessionsEndWait{10};
  if (auto sessions = app.state_ptr<commands::browser::BrowserSessions>()) {
    commands::browser::kill_all_sessions(*sessions);
    (void)sessions->wait_until_idle(kBrowserSessionsEndWait);
  }
  commands::agent::end_sessions(app);
}

}  // namespace composition
