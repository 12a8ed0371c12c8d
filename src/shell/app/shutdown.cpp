#include <glib.h>

#include "platform/processes/process_groups.h"
#include "shell/app/desktop.h"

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
  if (auto groups = d.app->state_ptr<platform::ProcessGroups>()) groups->end_all();
  d.file_dialogs->cancel_pending();  // a dialog left open must not hold the command thread
  d.commands->stop();
  drain_main_loop();
  d.app->shutdown();
  drain_main_loop();
}

}  // namespace shell
