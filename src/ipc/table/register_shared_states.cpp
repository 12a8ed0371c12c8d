#include "ipc/table/build_command_table.h"

namespace ipc {

base::Result<void, std::string> register_shared_states(framework::AppHandle& app, const paths::AppDirs& dirs) {
  (void)app;
  (void)dirs;
  // One line per module state, in start-up order, e.g. TRY_VOID(store::register_state(app, dirs));
  return base::Ok();
}

}  // namespace ipc
