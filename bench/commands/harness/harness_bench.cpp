// The harness against the plain tools doing the same work, both as whole operations:
//
// - ProbeAuth: the sign-in probe of the fake claude program (spawn, environment,
//   both outputs read, time limit armed, exit reaped, answer parsed) against a bare
//   posix_spawn and waitpid of the same program with the same arguments; the Quick
//   pair does the same with a two-line shell script, where start-up costs less.
// - Install: a whole installation of a 200 MiB package (its program the quick shell
//   script) from a loopback server (python3 -m http.server) against
//   `curl -s URL | tee FILE | sha512sum`.
// - Extract: unpacking a package whose platform folder holds a 200 MiB file against
//   `tar -xzf`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include "commands/harness/auth_probe.h"
#include "commands/harness/extract_archive.h"
#include "commands/harness/install_harness.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/startup.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using namespace commands::harness;

constexpr std::size_t kBigBytes = 200 * 1024 * 1024;
const fs::path kFixtures = fs::path(VANTRELO_SOURCE_DIR) / "tests/commands/harness/fixtures";

fs::path bench_dir() {
  static const fs::path dir = [] {
    auto d = fs::temp_directory_path() / fmt::format("harness-bench-{}", ::getpid());
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void run_shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// The fake claude program, ready to run.
fs::path fake_claude() {
  static const fs::path path = [] {
    std::ifstream in(kFixtures / "fake_harness.py");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto [from, to] : {std::pair{"@KIND@", "claude"}, std::pair{"@VERSION@", "2.1.321 (Claude Code)"}}) {
      text.replace(text.find(from), std::string(from).size(), to);
    }
    auto p = bench_dir() / "claude";
    std::ofstream(p) << text;
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }();
  return path;
}

template <typename T>
T run_on(asio::io_context& io, asio::awaitable<T> work) {
  std::optional<T> out;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> { out.emplace(co_await std::move(work)); }, asio::detached);
  io.restart();
  io.run();
  return std::move(*out);
}

// A program that starts in about a millisecond, so that the probe's own cost shows.
fs::path quick_claude() {
  static const fs::path path = [] {
    auto p = bench_dir() / "quick-claude";
    std::ofstream(p) << "#!/bin/sh\n"
                        "case \"$1\" in --version) echo '2.1.321 (Claude Code)';;\n"
                        "*) echo '{\"authMethod\":\"claude.ai\",\"email\":\"a@b.c\"}';; esac\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }();
  return path;
}

void probe_loop(benchmark::State& state, const std::string& program) {
  asio::io_context io;
  auto cwd = bench_dir();
  for (auto _ : state) {
    auto probe = run_on(io, probe_auth(HarnessKind::Claude, program, cwd, std::nullopt, nullptr));
    benchmark::DoNotOptimize(probe.outcome);
  }
}

void bare_loop(benchmark::State& state, std::string program) {
  std::vector<std::string> args = {program, "auth", "status", "--json"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void BM_ProbeAuthQuick(benchmark::State& state) { probe_loop(state, quick_claude().string()); }
BENCHMARK(BM_ProbeAuthQuick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSpawnWaitpidQuick(benchmark::State& state) { bare_loop(state, quick_claude().string()); }
BENCHMARK(BM_BareSpawnWaitpidQuick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProbeAuth(benchmark::State& state) { probe_loop(state, fake_claude().string()); }
BENCHMARK(BM_ProbeAuth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSpawnWaitpid(benchmark::State& state) { bare_loop(state, fake_claude().string()); }
BENCHMARK(BM_BareSpawnWaitpid)->Unit(benchmark::kMillisecond)->UseRealTime();

// A loopback registry with a 200 MiB claude package, served by python3 -m http.server.
struct Served {
  pid_t server = 0;
  int port = 0;
  fs::path archive;
};

pid_t server_pid = 0;

// The server and the 200 MiB files go when the program ends.
struct Cleanup {
  ~Cleanup() {
    if (server_pid > 0) ::kill(server_pid, SIGTERM);
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / fmt::format("harness-bench-{}", ::getpid()), ec);
  }
} cleanup;

const Served& served() {
  static const Served s = [] {
    Served out;
    auto root = bench_dir() / "registry";
    fs::create_directories(root / "@anthropic-ai" / "claude-agent-sdk-linux-x64");
    out.archive = root / "claude.tgz";
    // The quick program, so that the version check of the new copy costs what the
    // installer costs, not a Python start-up.
    run_shell(fmt::format("python3 {} claude '2.1.321 (Claude Code)' {} --pad {} --program {}",
                          (kFixtures / "make_package.py").string(), out.archive.string(), kBigBytes,
                          quick_claude().string()));
    out.port = 20000 + ::getpid() % 20000;
    auto digest_cmd = fmt::format("python3 -c \"import hashlib,base64,sys;print('sha512-'+base64.b64encode("
                                  "hashlib.sha512(open(sys.argv[1],'rb').read()).digest()).decode())\" {} > {}",
                                  out.archive.string(), (root / "integrity").string());
    run_shell(digest_cmd);
    std::ifstream in(root / "integrity");
    std::string integrity;
    in >> integrity;
    // The server decodes %2F, so the metadata lives in a nested folder.
    std::ofstream(root / "@anthropic-ai" / "claude-agent-sdk-linux-x64" / "0.3.321")
        << fmt::format(R"({{"dist":{{"tarball":"http://127.0.0.1:{}/claude.tgz","integrity":"{}"}}}})", out.port,
                       integrity);
    std::string port = std::to_string(out.port);
    std::string dir = root.string();
    const char* argv[] = {"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.c_str(),
                          port.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnp(&out.server, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    server_pid = out.server;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return out;
  }();
  return s;
}

void BM_Install200MiB(benchmark::State& state) {
  const auto& s = served();
  ::setenv("VANTRELO_HARNESS_REGISTRY", fmt::format("http://127.0.0.1:{}", s.port).c_str(), 1);
  ::setenv("no_proxy", "*", 1);
  framework::Runtime runtime;
  auto root = bench_dir() / "harness";
  auto harness = load_accounts(root, runtime.io(), nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(root / "claude");
    state.ResumeTiming();
    std::promise<bool> done;
    auto future = done.get_future();
    asio::co_spawn(
        runtime.io(),
        [&]() -> asio::awaitable<void> {
          ProgressSink sink = [](const nlohmann::ordered_json&) {};
          auto result = co_await install_harness(harness, runtime, HarnessKind::Claude, std::move(sink));
          if (!result.ok()) std::fprintf(stderr, "install failed: %s\n", result.error().c_str());
          done.set_value(result.ok());
        },
        asio::detached);
    future.wait();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(s.archive)));
}
BENCHMARK(BM_Install200MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CurlTeeSha512sum(benchmark::State& state) {
  const auto& s = served();
  auto out = bench_dir() / "curl.tgz";
  auto command = fmt::format("{} -s http://127.0.0.1:{}/claude.tgz | tee {} | sha512sum > /dev/null", CURL_PROGRAM,
                             s.port, out.string());
  for (auto _ : state) run_shell(command);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(s.archive)));
}
BENCHMARK(BM_CurlTeeSha512sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const fs::path& big_codex() {
  static const fs::path archive = [] {
    auto p = bench_dir() / "codex-big.tgz";
    run_shell(fmt::format("python3 {} codex 'codex-cli 0.159.2' {} --pad {} --pad-path "
                          "package/vendor/x86_64-unknown-linux-musl/big.bin",
                          (kFixtures / "make_package.py").string(), p.string(), kBigBytes));
    return p;
  }();
  return archive;
}

void BM_Extract200MiB(benchmark::State& state) {
  auto package = harness_package(HarnessKind::Codex);
  auto staging = bench_dir() / "staging";
  const auto& archive = big_codex();  // built once, outside the timing
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(staging);
    state.ResumeTiming();
    auto result = extract_harness_archive(archive, staging, package.binary, package.extract_dir);
    if (!result.ok()) std::fprintf(stderr, "extract failed: %s\n", result.error().c_str());
  }
}
BENCHMARK(BM_Extract200MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The part of an installation that unpacks: the claude package's 200 MiB padding is
// read past (decompressed) but not written.
void BM_ExtractClaudeSkipping200MiB(benchmark::State& state) {
  const auto& s = served();
  auto package = harness_package(HarnessKind::Claude);
  auto staging = bench_dir() / "staging-claude";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(staging);
    state.ResumeTiming();
    auto result = extract_harness_archive(s.archive, staging, package.binary, package.extract_dir);
    if (!result.ok()) std::fprintf(stderr, "extract failed: %s\n", result.error().c_str());
  }
}
BENCHMARK(BM_ExtractClaudeSkipping200MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TarXzf200MiB(benchmark::State& state) {
  auto target = bench_dir() / "tar";
  const auto& archive = big_codex();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    run_shell(fmt::format("{} -xzf {} -C {}", TAR_PROGRAM, archive.string(), target.string()));
  }
}
BENCHMARK(BM_TarXzf200MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
