// browser_fetch_bytes of a 1, 10 and 50 MiB body from the page of a real WebKitGTK view:
// the call's time, and the peak memory of this process (the program's side) and of the
// page's web process during each call. The answer's JSON list is written as WebKit reads
// it and read by the bridge as it arrives. For comparison the same call answered as the
// byte list was built before: one JSON value per byte, then its text.
//
// Peaks are VmHWM after resetting it (/proc/PID/clear_refs) right before each call;
// "program_added_MiB" is this process's peak less its resident size at that moment
// (the loopback server's copy of the body, among others, is part of the latter);
// "web_added_MiB" is the web process's peak less its resident size at that moment.
// Run under a virtual X server:
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- build-release/bench/commands_browser_fetch_bench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands/browser/byte_fetch.h"
#include "commands/browser/register_commands.h"
#include "commands/support/loopback_http_server.h"
#include "commands/support/process_tree.h"
#include "framework/core/app_handle.h"
#include "framework/gtk/serial_executor.h"
#include "framework/gtk/webview_window.h"
#include "ipc/dispatcher.h"

namespace bench_page {
const framework::gtk::AssetTable& fetch_page();
}

namespace {

constexpr std::size_t kMiB = 1u << 20;
constexpr int kRounds = 3;

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A field of /proc/PID/status in KiB.
double status_kib(pid_t pid, const std::string& field) {
  std::istringstream lines(read_text("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
  }
  return 0;
}

void reset_peak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

std::string random_body(std::size_t size) {
  std::string body(size, '\0');
  std::mt19937_64 random(7);
  for (std::size_t i = 0; i < body.size(); i += 8) {
    const std::uint64_t r = random();
    for (std::size_t k = 0; k < 8 && i + k < body.size(); ++k) body[i + k] = static_cast<char>(r >> (8 * k));
  }
  return body;
}

struct Marks {
  std::vector<double> ms, program_peak, program_added, web_peak, web_added;
  double program_before = 0, web_before = 0;
  std::string error;
};

void run_fetches(benchmark::State& state, const std::string& command) {
  const std::size_t body_bytes = static_cast<std::size_t>(state.range(0)) * kMiB;
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display");
    return;
  }
  testing_support::LoopbackHttpServer server;
  server.set("/body", testing_support::reply(200, random_body(body_bytes)));
  const std::string url = server.url("/body");
  Marks marks;
  for (auto _ : state) {
    char tmpl[] = "/tmp/vantrelo-bench-XXXXXX";
    std::filesystem::path data = ::mkdtemp(tmpl);
    framework::AppHandle app;
    auto table = std::make_shared<ipc::CommandTable>();
    commands::browser::register_commands(*table);
    // The byte list as it was answered before: a JSON value per byte, then the text.
    table->add_deferred("fetch_as_values", ipc::ExecMode::Async, [](ipc::Call& call, framework::InvokeResolver r) {
      auto target = call.string_arg("url");
      if (!target.ok()) return std::move(r).reject(target.error().dump());
      call.app().runtime().spawn_blocking([u = *target] { return commands::browser::fetch_bytes(u); },
                                          [r = std::move(r)](auto joined) mutable {
                                            if (!joined.ok() || !joined->ok()) return std::move(r).reject_text("failed");
                                            std::move(r).resolve_json(nlohmann::ordered_json(joined->value()));
                                          });
    });
    table->add("bench_plan", ipc::ExecMode::Sync, [&](ipc::Call&) -> ipc::CommandResult {
      return ipc::CommandOutput(nlohmann::ordered_json{{"url", url}, {"command", command}, {"rounds", kRounds}});
    });
    table->add("bench_mark", ipc::ExecMode::Sync, [&](ipc::Call&) -> ipc::CommandResult {
      reset_peak(::getpid());
      for (pid_t p : testing_support::descendants_named(::getpid(), "WebKitWebProcess")) reset_peak(p);
      marks.program_before = status_kib(::getpid(), "VmRSS");
      marks.web_before = 0;
      for (pid_t p : testing_support::descendants_named(::getpid(), "WebKitWebProcess")) {
        marks.web_before = std::max(marks.web_before, status_kib(p, "VmRSS"));
      }
      return ipc::CommandOutput();
    });
    table->add("bench_fetched", ipc::ExecMode::Sync, [&](ipc::Call& call) -> ipc::CommandResult {
      TRY_ASSIGN(auto ms, call.number_arg("ms"));
      TRY_ASSIGN(auto length, call.number_arg("length"));
      if (static_cast<std::size_t>(length) != body_bytes) marks.error = "the page received " + std::to_string(length) + " bytes";
      const double peak = status_kib(::getpid(), "VmHWM");
      double web = 0;
      for (pid_t p : testing_support::descendants_named(::getpid(), "WebKitWebProcess")) web = std::max(web, status_kib(p, "VmHWM"));
      marks.ms.push_back(ms);
      marks.program_peak.push_back(peak / 1024);
      marks.program_added.push_back((peak - marks.program_before) / 1024);
      marks.web_peak.push_back(web / 1024);
      marks.web_added.push_back((web - marks.web_before) / 1024);
      return ipc::CommandOutput();
    });
    auto quit = [](ipc::Call&) -> ipc::CommandResult {
      g_idle_add([](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
      return ipc::CommandOutput();
    };
    table->add("bench_done", ipc::ExecMode::Sync, quit);
    table->add("bench_failed", ipc::ExecMode::Sync, [&, quit](ipc::Call& call) -> ipc::CommandResult {
      marks.error = call.string_arg("error").value_or("failed");
      return quit(call);
    });
    ipc::Dispatcher dispatcher(app, table);
    framework::gtk::SerialExecutor commands;
    framework::gtk::WebviewWindowOptions o;
    o.assets = &bench_page::fetch_page();
    o.data_dir = data;
    o.invoke = [&](framework::InvokeMessage m, framework::InvokeResolver r) { dispatcher.invoke(std::move(m), std::move(r)); };
    auto window = framework::gtk::WebviewWindow::create(std::move(o), commands);
    app.add_webview(window);
    gtk_main();
    commands.stop();
    app.shutdown();
    window->close();
    std::filesystem::remove_all(data);
  }
  if (!marks.error.empty()) return state.SkipWithError(marks.error.c_str());
  if (marks.ms.empty()) return state.SkipWithError("no call finished");
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
  };
  auto top = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  state.counters["calls"] = static_cast<double>(marks.ms.size());
  state.counters["mean_ms"] = mean(marks.ms);
  state.counters["program_peak_MiB"] = top(marks.program_peak);
  state.counters["program_added_MiB"] = top(marks.program_added);
  state.counters["program_added_x_body"] = top(marks.program_added) / static_cast<double>(state.range(0));
  state.counters["web_peak_MiB"] = top(marks.web_peak);
  state.counters["web_added_MiB"] = top(marks.web_added);
}

// The command's own part, without the view: fetching and writing the answer's text.
void BM_FetchBytesJsonText50MiB(benchmark::State& state) {
  testing_support::LoopbackHttpServer server;
  server.set("/body", testing_support::reply(200, random_body(50 * kMiB)));
  double added = 0;
  for (auto _ : state) {
    reset_peak(::getpid());
    const double before = status_kib(::getpid(), "VmRSS");
    auto text = commands::browser::fetch_bytes_json(server.url("/body"));
    if (!text.ok()) return state.SkipWithError(text.error().c_str());
    added = std::max(added, (status_kib(::getpid(), "VmHWM") - before) / 1024);
    state.counters["text_MiB"] = static_cast<double>(text->size()) / (1 << 20);
  }
  state.counters["added_MiB"] = added;
}
BENCHMARK(BM_FetchBytesJsonText50MiB)->Iterations(2)->Unit(benchmark::kMillisecond);

// The argument: the body's size in MiB.
void BM_FetchBytes(benchmark::State& state) { run_fetches(state, "browser_fetch_bytes"); }
BENCHMARK(BM_FetchBytes)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FetchBytesAsJsonValues(benchmark::State& state) { run_fetches(state, "fetch_as_values"); }
BENCHMARK(BM_FetchBytesAsJsonValues)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
