#include "platform/processes/start_child.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/processes/unique_fd.h"

namespace platform {
namespace {

constexpr int kExecFailed = 127;
// Descriptors marked close-on-exec one by one where close_range cannot do it.
constexpr long kMaxDescriptorsWalked = 65536;

// The one thread that forks: it lives until the process ends, so the children's
// parent-death signal comes only with the process.
class Forker {
 public:
  Forker() : thread_([this] { loop(); }) { thread_.detach(); }

  template <typename F>
  auto run(F work) -> decltype(work()) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      tasks_.emplace_back([&task] { task(); });
    }
    ready_.notify_one();
    return result.get();
  }

 private:
  void loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::thread thread_;
};

Forker& forker() {
  // Never destroyed: the thread waits on it until the process is gone.
  static Forker* const instance = new Forker();
  return *instance;
}

void report_and_exit(int fd, int error) {
  while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(kExecFailed);
}

// In the child: only async-signal-safe calls from here to exec.
[[noreturn]] void become_child(const ChildPlan& plan, char* const* argv, char* const* envp, int report, pid_t parent,
                               long max_fd) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have gone before the line above: then nothing would ever kill us.
  if (::getppid() != parent) ::_exit(kExecFailed);
  sigset_t empty;
  sigemptyset(&empty);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  for (int target = 0; target < 3; ++target) {
    int source = plan.fds[target];
    if (source < 0) {
      source = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
      if (source < 0) report_and_exit(report, errno);
    }
    if (::dup2(source, target) < 0) report_and_exit(report, errno);
  }
  if (plan.cwd && ::chdir(plan.cwd->c_str()) != 0) report_and_exit(report, errno);
  // Whatever else is open here (log files, sockets, other children's pipes) stays ours.
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    for (long fd = 3; fd < max_fd; ++fd) {
      if (fd != report) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
  }
  int error = ENOENT;
  for (const auto& candidate : plan.candidates) {
    ::execve(candidate.c_str(), argv, envp);
    // A program found but not runnable says more than one not found further on.
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
  }
  report_and_exit(report, error);
  ::_exit(kExecFailed);
}

std::vector<char*> pointers(const std::vector<std::string>& texts, std::vector<std::string>& storage) {
  storage = texts;
  std::vector<char*> out;
  for (auto& t : storage) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::vector<std::string> program_candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> out;
  for (std::size_t start = 0;;) {
    const auto colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    out.push_back((dir.empty() ? std::string(".") : dir) + "/" + name);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return out;
}

base::Result<pid_t, std::string> start_child(const ChildPlan& plan) {
  std::vector<std::string> argv_storage, envp_storage;
  const std::vector<char*> argv = pointers(plan.argv, argv_storage);
  const std::vector<char*> envp = pointers(plan.envp, envp_storage);
  rlimit files{};
  const long max_fd = ::getrlimit(RLIMIT_NOFILE, &files) == 0
                          ? static_cast<long>(std::min<rlim_t>(files.rlim_cur, kMaxDescriptorsWalked))
                          : kMaxDescriptorsWalked;
  int report_fds[2];
  if (::pipe2(report_fds, O_CLOEXEC) != 0) return base::Err(std::string(std::strerror(errno)));
  UniqueFd report_read(report_fds[0]);
  UniqueFd report_write(report_fds[1]);

  const pid_t parent = ::getpid();
  const auto [pid, fork_error] = forker().run([&]() -> std::pair<pid_t, int> {
    const pid_t child = ::fork();
    if (child == 0) become_child(plan, argv.data(), envp.data(), report_write.get(), parent, max_fd);
    const int error = child < 0 ? errno : 0;
    // Also here, so that the group exists the moment we return, whichever side runs first.
    if (child > 0) (void)::setpgid(child, child);
    return {child, error};
  });
  if (pid < 0) return base::Err(std::string(std::strerror(fork_error)));
  report_write.reset();
  int error = 0;
  ssize_t n;
  while ((n = ::read(report_read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof error)) {
    // It never ran: reaped here, so it leaves no zombie behind.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return base::Err(std::string(std::strerror(error)));
  }
  return pid;
}

}  // namespace platform
