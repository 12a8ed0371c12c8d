/*
 * Runs the desktop program as a child process in a throwaway home and lets a test wait for its
 * output and its exit. The home supplies folders and environment variables; the process object
 * sends both output streams into one pipe, which a reader thread splits into lines under mutex_.
 * Waits for text sleep on changed_, while the exit status is polled separately. Declare the home
 * before its processes, so that they end before its folders are removed.
 */
#include "desktop_process.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace shell_test {

DesktopHome::DesktopHome() {
  char tmpl[] = "/tmp/vantrelo-desktop-XXXXXX";
  root = ::mkdtemp(tmpl);
  data = root / "data";
  config = root / "config";
  runtime = root / "run";
  // Only the runtime folder is made, with access for its owner alone as XDG requires; data and
  // config are left for the program to create.
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
}

DesktopHome::~DesktopHome() {
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

std::map<std::string, std::string> DesktopHome::env() const {
  std::map<std::string, std::string> vars{{"XDG_DATA_HOME", data.string()},
                                          {"XDG_CONFIG_HOME", config.string()},
                                          {"XDG_RUNTIME_DIR", runtime.string()},
                                          {"VANTRELO_WEBVIEW_CONSOLE", "1"}};
  // When empty, the value inherited from the test's own environment stays in force.
  if (!data_dirs.empty()) vars["XDG_DATA_DIRS"] = data_dirs;
  return vars;
}

std::string DesktopHome::env_words() const {
  std::string words;
  // The quotes keep a path with spaces in one word, and the trailing space lets a command follow
  // directly.
  for (const auto& [k, v] : env()) words += k + "='" + v + "' ";
  return words;
}

DesktopProcess::DesktopProcess(const DesktopHome& home, std::vector<std::string> args)
    : DesktopProcess(std::filesystem::path(VANTRELO_BINARY_DIR) / "bin" / "vantrelo-desktop", home, std::move(args)) {}

DesktopProcess::DesktopProcess(const std::filesystem::path& program_path, const DesktopHome& home,
                               std::vector<std::string> args) {
  const std::string program = program_path.string();
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  // The pointers lead into argv_s, which must be complete first: growing it later could move the
  // strings.
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto overrides = home.env();
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto name = entry.substr(0, entry.find('='));
    // Inherited entries that are overridden are dropped, so no name appears twice with two values.
    if (!overrides.count(name)) env_s.push_back(entry);
  }
  for (const auto& [k, v] : overrides) env_s.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps the pipe out of other children, which would otherwise hold it open; the
  // dup2 copies in this child stay open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  out_fd_ = fds[0];
  reader_ = std::thread([this] {
    std::string partial;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(out_fd_, buf, sizeof buf);
      if (n <= 0) break;
      partial.append(buf, static_cast<std::size_t>(n));
      std::size_t nl;
      // A read may end inside a line: "rea" then "dy\nma" stores "ready" and keeps "ma" for the
      // next read.
      while ((nl = partial.find('\n')) != std::string::npos) {
        std::lock_guard lock(mutex_);
        lines_.push_back(partial.substr(0, nl));
        partial.erase(0, nl + 1);
        changed_.notify_all();
      }
    }
    std::lock_guard lock(mutex_);
    if (!partial.empty()) lines_.push_back(partial);
    eof_ = true;
    changed_.notify_all();
  });
}

DesktopProcess::~DesktopProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
  // The reader uses out_fd_ until the output ends, so it is joined before the descriptor is
  // closed.
  if (reader_.joinable()) reader_.join();
  if (out_fd_ >= 0) ::close(out_fd_);
}

bool DesktopProcess::wait_for_line(const std::string& text, std::chrono::milliseconds timeout) {
  return wait_for_lines(text, 1, timeout);
}

bool DesktopProcess::wait_for_lines(const std::string& text, std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto enough = [&] {
    std::size_t seen = 0;
    // Counts lines that contain the text, not occurrences within a line.
    for (const auto& l : lines_) seen += l.find(text) != std::string::npos;
    return seen >= count;
  };
  // The end of output also wakes the wait, so the count decides once more.
  return changed_.wait_for(lock, timeout, [&] { return enough() || eof_; }) && enough();
}

int DesktopProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reaped_) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      // A death by signal gives -1, as a timeout does; the stored status answers later calls.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

void DesktopProcess::terminate() {
  // Once reaped, the pid may belong to another process.
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGTERM);
}

std::string DesktopProcess::output() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& l : lines_) out += l + "\n";
  return out;
}

}  // namespace shell_test
