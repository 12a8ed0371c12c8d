#include <glib.h>

#include "composition/composition.h"
#include "commands/files/save_commands.h"
#include "platform/processes/process_groups.h"
#include "shell/startup/desktop.h"

namespace shell {

namespace {

// Runs what is pending on the main loop once it has ended, a bounded number of times.
void drain_main_loop() {
  constexpr int kMaxDrainIterations = 10000;
  for (int i = 0; i < kMaxDrainIterations && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
}

}  // namespace

void shut_down(Desktop& d) {
  log().info("exiting");
  // No more hand-overs; work already posted to the main thread still runs while
  // everything it uses exists.
  d.instance->stop();
  drain_main_loop();
  if (d.main_window) d.main_window->destroy();  // saves the geometry
  composition::end_sessions(*d.app);
  if (auto groups = d.app->state_ptr<platform::ProcessGroups>()) groups->end_all();
  d.file_dialogs->cancel_pending();  // a dialog left open must not hold the command thread
  d.commands->stop();
  // No command runs any more: a stream the interface did not close keeps what it wrote.
  if (auto saves = d.app->state_ptr<commands::files::SaveStreamState>()) {
    auto finished = commands::files::finish_save_stream_at_exit(*saves);
    if (!finished.ok()) {
      log().warn("the open save stream could not be finished: {}", commands::display_command_error(finished.error()));
    } else if (*finished) {
      log().info("the open save stream was finished at exit");
    }
  }
  drain_main_loop();
  d.app->shutdown();
  drain_main_loop();
}

}  // namespace shell
