#include "platform/processes/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/processes/unique_fd.h"

namespace platform {

namespace {

namespace asio = boost::asio;

std::string errno_text(int error) { return std::strerror(error); }

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

ExitStatus status_of(const siginfo_t& info) {
  ExitStatus status;
  if (info.si_code == CLD_EXITED) {
    status.code = info.si_status;
  } else {
    status.signal = info.si_status;
  }
  return status;
}

// The two ends of a pipe, both close-on-exec so that no other child inherits them.
struct PipeEnds {
  UniqueFd read;
  UniqueFd write;
};

base::Result<PipeEnds, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return base::Err(errno_text(errno));
  return PipeEnds{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Connects one standard stream: /dev/null, or the child's end of a new pipe.
base::Result<void, std::string> plan_stream(SpawnSetup& setup, Stdio mode, int target, bool child_reads,
                                            std::optional<PipeEnds>& pipe) {
  if (mode == Stdio::kNull) {
    int flags = child_reads ? O_RDONLY : O_WRONLY;
    if (int rc = posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", flags, 0); rc != 0) {
      return base::Err(errno_text(rc));
    }
    return base::Ok();
  }
  TRY_ASSIGN(auto ends, make_pipe());
  int child_end = child_reads ? ends.read.get() : ends.write.get();
  if (int rc = posix_spawn_file_actions_adddup2(&setup.actions, child_end, target); rc != 0) {
    return base::Err(errno_text(rc));
  }
  pipe = std::move(ends);
  return base::Ok();
}

}  // namespace

ChildProcess::ChildProcess(const asio::any_io_executor& executor, pid_t pid, int pidfd,
                           std::shared_ptr<ProcessGroups> groups)
    : pid_(pid), groups_(std::move(groups)), pidfd_(executor, pidfd), in_(executor), out_(executor), err_(executor) {}

base::Result<std::unique_ptr<ChildProcess>, std::string> ChildProcess::spawn(const asio::any_io_executor& executor,
                                                                              const SpawnOptions& options,
                                                                              std::shared_ptr<ProcessGroups> groups) {
  SpawnSetup setup;
  std::optional<PipeEnds> in, out, err;
  TRY_VOID(plan_stream(setup, options.in, STDIN_FILENO, true, in));
  TRY_VOID(plan_stream(setup, options.out, STDOUT_FILENO, false, out));
  TRY_VOID(plan_stream(setup, options.err, STDERR_FILENO, false, err));
  if (options.cwd) {
    if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, options.cwd->c_str()); rc != 0) {
      return base::Err(errno_text(rc));
    }
  }
  // Whatever else is open here (log files, sockets, other children's pipes) stays ours.
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3); rc != 0) return base::Err(errno_text(rc));

  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&setup.attr, &empty);
  // Our SIGPIPE is ignored; the child gets every disposition back at its default.
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = options.program.string();
  std::vector<std::string> env_strings = options.env.to_strings();
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> args = options.args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  bool search_path = program.find('/') == std::string::npos;
  int rc = search_path ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data())
                       : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (rc != 0) return base::Err(errno_text(rc));

  int pidfd = pidfd_open(pid);
  if (pidfd < 0) {
    int error = errno;
    // The child is ours and unreaped, so its pid is still its own.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return base::Err(errno_text(error));
  }
  ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  if (groups) groups->add(pid);

  std::unique_ptr<ChildProcess> child(new ChildProcess(executor, pid, pidfd, std::move(groups)));
  if (in) child->in_.assign(in->write.release());
  if (out) child->out_.assign(out->read.release());
  if (err) child->err_.assign(err->read.release());
  return child;
}

ChildProcess::~ChildProcess() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return;
  // Still running (or not yet reaped): reap it whenever it ends.
  int fd = pidfd_.release();
  std::thread([fd, pid = pid_, groups = groups_] {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(fd), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    if (groups) groups->remove(pid);
    ::waitid(P_PIDFD, static_cast<id_t>(fd), &info, WEXITED);
    ::close(fd);
  }).detach();
}

std::optional<base::Result<ExitStatus, std::string>> ChildProcess::try_reap(bool block) {
  siginfo_t info{};
  if (block) {
    // Wait outside the lock so that kill_group() is not held up meanwhile.
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.native_handle()), &info,
                    WEXITED | WNOWAIT) != 0) {
      if (errno != EINTR) break;
    }
  }
  std::lock_guard lock(reap_mutex_);
  if (status_) return base::Result<ExitStatus, std::string>(*status_);
  int fd = pidfd_.native_handle();
  info = {};
  if (::waitid(P_PIDFD, static_cast<id_t>(fd), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return base::Result<ExitStatus, std::string>(base::Err(errno_text(errno)));
  }
  if (info.si_pid == 0) return std::nullopt;  // still running
  if (groups_) groups_->remove(pid_);
  info = {};
  if (::waitid(P_PIDFD, static_cast<id_t>(fd), &info, WEXITED) != 0) {
    return base::Result<ExitStatus, std::string>(base::Err(errno_text(errno)));
  }
  status_ = status_of(info);
  return base::Result<ExitStatus, std::string>(*status_);
}

asio::awaitable<base::Result<ExitStatus, std::string>> ChildProcess::wait() {
  for (;;) {
    if (auto done = try_reap(false)) co_return std::move(*done);
    auto [error] = co_await pidfd_.async_wait(Pipe::wait_read, asio::as_tuple(asio::use_awaitable));
    if (error) co_return base::Err(error.message());
  }
}

base::Result<ExitStatus, std::string> ChildProcess::wait_blocking() {
  for (;;) {
    if (auto done = try_reap(true)) return std::move(*done);
  }
}

bool ChildProcess::kill_group() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return false;
  // The leader is unreaped, so no other process can hold this group id.
  ::killpg(pid_, SIGKILL);
  return true;
}

bool ChildProcess::reaped() const {
  std::lock_guard lock(reap_mutex_);
  return status_.has_value();
}

}  // namespace platform
