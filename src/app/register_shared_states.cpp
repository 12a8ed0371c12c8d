#include "app/composition.h"

#include "columnar/commands/register_commands.h"
#include "commands/agent/agent_sessions.h"
#include "commands/ai/register_commands.h"
#include "commands/browser/register_commands.h"
#include "commands/files/save_commands.h"
#include "commands/harness/register_commands.h"
#include "commands/mcp/register_commands.h"
#include "commands/updater/register_commands.h"
#include "platform/processes/process_groups.h"
#include "shell/commands/shell_commands.h"
#include "store/commands/register_commands.h"

namespace app {

base::Result<void, std::string> register_shared_states(framework::AppHandle& app, const paths::AppDirs& dirs) {
  // The configuration, the main window's flags and the child process groups come
  // first: every later state and command may use them.
  shell::register_states(app);
  if (!app.state_ptr<platform::ProcessGroups>()) app.manage(std::make_shared<platform::ProcessGroups>());
  // One line per module state, in start-up order: the AI state, the save streams and
  // the tool-server state; then from the data folders the updater, column-cache,
  // store, browser, harness and agent-session states,
  // e.g. TRY_VOID(store::register_state(app, dirs));
  commands::ai::register_state(app);
  commands::files::register_state(app);
  commands::mcp::register_state(app);
  commands::updater::register_state(app, dirs);
  columnar::commands::register_state(app, dirs);
  TRY_VOID(store::commands::register_state(app, dirs));
  commands::browser::register_state(app, dirs);
  TRY_VOID(commands::harness::register_state(app, dirs));
  app.manage(commands::agent::new_session_table(dirs.local / "harness" / "sessions"));
  return base::Ok();
}

}  // namespace app
