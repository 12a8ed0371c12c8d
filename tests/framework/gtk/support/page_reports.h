// What the GUI tests' pages share: a test page tells its checks through the "report"
// command ({name, ok, detail}); the test runs the GTK main loop with a time limit until
// the page's last report, then expects every check reported and passed.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <glib.h>

#include "ipc/command_table.h"

namespace gui_test {

struct PageReports {
  std::mutex mutex;
  // check name -> (passed, detail)
  std::map<std::string, std::pair<bool, std::string>> entries;
};

// Adds the "report" command to `table`. After each report `last_report(name)` is asked,
// under the reports' lock; when it answers true the main loop is quit.
void add_report_command(ipc::CommandTable& table, PageReports& reports,
                        std::function<bool(const std::string& name)> last_report);

// Turns the main loop until `done` answers true or `timeout_ms` pass; false on the time-out.
template <typename F>
bool turn_until(F done, int timeout_ms) {
  const gint64 deadline = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Runs the GTK main loop until it is quit or `timeout_ms` passes; false on the time-out.
bool run_main_loop(guint timeout_ms);

// None of `failures` was reported, and each of `checks` was reported and passed.
void expect_reports_passed(PageReports& reports, std::initializer_list<const char*> checks,
                           std::initializer_list<const char*> failures);

}  // namespace gui_test
