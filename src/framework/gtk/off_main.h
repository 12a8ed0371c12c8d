// Work that must not hold up the GTK main thread (reading large request bodies,
// unpacking assets) runs on GIO's worker pool; its continuation comes back to the
// main thread, where WebKit objects may be touched again.
#pragma once

#include <functional>

namespace framework::gtk {

// Main thread. `work` runs on a worker thread, then `done` on the main thread. What
// either throws is caught and logged to standard error.
void run_off_main(std::function<void()> work, std::function<void()> done);

}  // namespace framework::gtk
