// Command round trip from the page in a real WebKitGTK view (get_config: fetch to the
// ipc scheme, the serial command thread, the answer back), the same for a facility
// call beside it, and the desktop program's start-up time until its window is shown. Run under a virtual X server:
//   xvfb-run -a dbus-run-session -- build-release/bench/shell_bench
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "framework/core/app_handle.h"
#include "framework/core/facility_router.h"
#include "framework/gtk/serial_executor.h"
#include "framework/gtk/webview_window.h"
#include "ipc/dispatcher.h"
#include "shell/commands/shell_commands.h"
#include "shell/facilities/facilities.h"

// Three benchmarks that gather their own samples and publish them as counters, since the library's
// time per iteration also covers setup and teardown. The two page cases build an app, command
// table, dispatcher and window over a new temp folder, then block in gtk_main. The page sends its
// timings back through bench_report, a command added beside the real ones, which fills local
// vectors and queues the quit. The start-up case spawns the program with stdout on a pipe and
// stops its clock when the awaited log line arrives.
extern char** environ;

namespace bench_page {
const framework::gtk::AssetTable& round_trip_page();
}

namespace {

// Sorts its own copy, so the caller's order is kept, and takes the element at p times the count,
// rounded down and held to the last index: 5 samples at 0.5 give 2.5, so v[2], the middle one; 10
// at 0.99 give 9.9, so v[9], the largest. The list must not be empty; callers check that first.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void BM_GetConfigRoundTrip(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display");
    return;
  }
  std::vector<double> times;
  double total = 0;
  for (auto _ : state) {
    char tmpl[] = "/tmp/vantrelo-bench-XXXXXX";
    std::filesystem::path data = ::mkdtemp(tmpl);
    framework::AppHandle app;
    shell::register_states(app);
    auto table = std::make_shared<ipc::CommandTable>();
    shell::register_commands(*table);
    // Captures locals of this function by reference; they stay alive because the function is held
    // in gtk_main until the report comes.
    table->add("bench_report", ipc::ExecMode::Sync, [&](ipc::Call& call) -> ipc::CommandResult {
      TRY_ASSIGN(auto t, call.json_arg("times"));
      TRY_ASSIGN(auto sum, call.number_arg("total"));
      times = t.get<std::vector<double>>();
      total = sum;
      // g_idle_add may be called from any thread and runs the callback in the main loop, which
      // gtk_main_quit then ends; G_SOURCE_REMOVE makes it fire once.
      g_idle_add([](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
      return ipc::CommandOutput();
    });
    ipc::Dispatcher dispatcher(app, table);
    framework::gtk::SerialExecutor commands;
    framework::gtk::WebviewWindowOptions o;
    o.assets = &bench_page::round_trip_page();
    o.data_dir = data;
    o.invoke = [&](framework::InvokeMessage m, framework::InvokeResolver r) { dispatcher.invoke(std::move(m), std::move(r)); };
    auto window = framework::gtk::WebviewWindow::create(std::move(o), commands);
    app.add_webview(window);
    gtk_main();
    // The executor is stopped while the dispatcher, table and app that its work may reach are
    // still alive. The folder goes last, once the window that was given it is closed.
    commands.stop();
    app.shutdown();
    window->close();
    std::filesystem::remove_all(data);
  }
  // With no samples there is nothing for percentile to index, so the benchmark ends without
  // counters.
  if (times.empty()) return;
  state.counters["calls"] = static_cast<double>(times.size());
  state.counters["p50_ms"] = percentile(times, 0.50);
  state.counters["p99_ms"] = percentile(times, 0.99);
  state.counters["mean_ms"] = total / static_cast<double>(times.size());
}
BENCHMARK(BM_GetConfigRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

// A facility call (plugin:os|platform, through the permission table and the facility
// router) against an application command (get_config, through the dispatcher), timed
// alternately from the same page in the same window.
void BM_FacilityAgainstCommandRoundTrip(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display");
    return;
  }
  std::vector<double> facility, command;
  for (auto _ : state) {
    char tmpl[] = "/tmp/vantrelo-bench-XXXXXX";
    std::filesystem::path data = ::mkdtemp(tmpl);
    framework::AppHandle app;
    shell::register_states(app);
    auto table = std::make_shared<ipc::CommandTable>();
    shell::register_commands(*table);
    table->add("bench_report", ipc::ExecMode::Sync, [&](ipc::Call& call) -> ipc::CommandResult {
      TRY_ASSIGN(auto f, call.json_arg("facility"));
      TRY_ASSIGN(auto c, call.json_arg("command"));
      facility = f.get<std::vector<double>>();
      command = c.get<std::vector<double>>();
      g_idle_add([](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
      return ipc::CommandOutput();
    });
    ipc::Dispatcher dispatcher(app, table);
    framework::FacilityRouter router(app);
    shell::facilities::register_facilities(app, router, {});
    framework::gtk::SerialExecutor commands;
    framework::gtk::WebviewWindowOptions o;
    o.assets = &bench_page::round_trip_page();
    o.start_path = "/facility.html";
    o.data_dir = data;
    o.invoke = [&](framework::InvokeMessage m, framework::InvokeResolver r) {
      // Each message takes exactly one path, since both branches move it away; the return keeps a
      // facility call from reaching the dispatcher as well.
      if (framework::is_facility_command(m.command)) return router.invoke(std::move(m), std::move(r));
      dispatcher.invoke(std::move(m), std::move(r));
    };
    auto window = framework::gtk::WebviewWindow::create(std::move(o), commands);
    app.add_webview(window);
    gtk_main();
    commands.stop();
    app.shutdown();
    window->close();
    std::filesystem::remove_all(data);
  }
  if (facility.empty() || command.empty()) return;
  state.counters["batches_of_10"] = static_cast<double>(facility.size());
  state.counters["facility_p50_ms"] = percentile(facility, 0.50);
  state.counters["facility_p99_ms"] = percentile(facility, 0.99);
  state.counters["command_p50_ms"] = percentile(command, 0.50);
  state.counters["command_p99_ms"] = percentile(command, 0.99);
  // Above 1 the facility call is the slower one: 0.6 ms against 0.4 ms gives 1.5.
  state.counters["p50_ratio"] = percentile(facility, 0.50) / percentile(command, 0.50);
  state.counters["p99_ratio"] = percentile(facility, 0.99) / percentile(command, 0.99);
}
BENCHMARK(BM_FacilityAgainstCommandRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

// From exec to the "main window shown" log line, with fresh data folders each time.
void BM_StartupToWindowShown(benchmark::State& state) {
  std::string program = std::string(VANTRELO_BENCH_BINARY_DIR) + "/bin/vantrelo-desktop";
  std::vector<double> ms;
  for (auto _ : state) {
    char tmpl[] = "/tmp/vantrelo-start-XXXXXX";
    std::filesystem::path root = ::mkdtemp(tmpl);
    std::filesystem::create_directories(root / "run");
    // The XDG base directory rules want the runtime folder open to its owner alone, whatever the
    // umask left.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) env_s.push_back(*e);
    env_s.push_back("XDG_DATA_HOME=" + (root / "data").string());
    env_s.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    env_s.push_back("XDG_RUNTIME_DIR=" + (root / "run").string());
    std::vector<char*> envp;
    // These pointers reach into the strings of env_s, so they are taken only after its last
    // push_back; a later one could reallocate the vector and leave them dangling.
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) break;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {program.data(), nullptr};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    bool shown = false;
    // read returns 0 once no process holds the pipe's write end. The parent has closed its own
    // copy, so a program that exits early ends the loop instead of blocking it.
    while (!shown) {
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      // Searches all the output so far, because the line may be split between two reads, such as
      // "main win" and "dow shown".
      shown = out.find("main window shown") != std::string::npos;
    }
    auto t1 = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(fds[0]);
    std::filesystem::remove_all(root);
    // Tested only after the process is reaped and its folder removed, so a run that showed no
    // window leaves neither behind.
    if (!shown) {
      state.SkipWithError("the window was not shown");
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  if (!ms.empty()) state.counters["median_ms"] = percentile(ms, 0.5);
}
BENCHMARK(BM_StartupToWindowShown)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
