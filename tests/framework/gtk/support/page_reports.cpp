/*
 * Collects a test page's check results and ends the GTK loop on the last one. The command handler
 * stores reports under the mutex, and the test reads them under the same mutex once the loop has
 * returned.
 */
#include "framework/gtk/support/page_reports.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace gui_test {

void add_report_command(ipc::CommandTable& table, PageReports& reports,
                        std::function<bool(const std::string& name)> last_report) {
  table.add("report", ipc::ExecMode::Sync,
            [&reports, last_report = std::move(last_report)](ipc::Call& call) -> ipc::CommandResult {
              TRY_ASSIGN(auto name, call.string_arg("name"));
              TRY_ASSIGN(auto ok, call.bool_arg("ok"));
              TRY_ASSIGN(auto detail, call.string_arg("detail"));
              std::lock_guard lock(reports.mutex);
              // A repeated name replaces its earlier report.
              reports.entries[name] = {ok, detail};
              if (last_report(name)) {
                // The quit is queued as an idle source so that it runs inside the main loop, not
                // in the command handler.
                g_idle_add([](gpointer) -> gboolean {
                  gtk_main_quit();
                  return G_SOURCE_REMOVE;
                }, nullptr);
              }
              return ipc::CommandOutput();
            });
}

bool run_main_loop(guint timeout_ms) {
  bool timed_out = false;
  guint timer = g_timeout_add(timeout_ms, [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, &timed_out);
  gtk_main();
  // A timer that fired has already removed itself; one still pending must go, as it points at this
  // function's local flag.
  if (!timed_out) g_source_remove(timer);
  return !timed_out;
}

void expect_reports_passed(PageReports& reports, std::initializer_list<const char*> checks,
                           std::initializer_list<const char*> failures) {
  std::lock_guard lock(reports.mutex);
  // Failures come first because the ASSERT below returns at the first missing check, which would
  // hide their details.
  for (const char* failure : failures) {
    if (auto it = reports.entries.find(failure); it != reports.entries.end()) {
      ADD_FAILURE() << failure << ": " << it->second.second;
    }
  }
  for (const char* check : checks) {
    auto it = reports.entries.find(check);
    ASSERT_NE(it, reports.entries.end()) << check << " was not reported";
    EXPECT_TRUE(it->second.first) << check << ": " << it->second.second;
  }
}

}  // namespace gui_test
