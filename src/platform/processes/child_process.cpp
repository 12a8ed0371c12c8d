/*
 * Starts a child process, follows it through a pidfd and collects its exit status. spawn() makes
 * the pipes, starts the child and gives the parent's pipe ends to the asio streams; wait() and
 * exited() then await the pidfd, which turns readable when the child ends. try_reap() stores the
 * status under reap_mutex_, and kill_group() takes the same lock, so no signal goes to a pid that
 * has already been given up. A child not reaped by the time of destruction is left to a detached
 * thread.
 */
#include "platform/processes/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/processes/start_child.h"
#include "platform/processes/unique_fd.h"

namespace platform {

namespace {

namespace asio = boost::asio;

std::string errno_text(int error) { return std::strerror(error); }

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// si_status is the exit code after CLD_EXITED; for a child killed by a signal, with or without a
// core dump, it is the signal's number.
ExitStatus status_of(const siginfo_t& info) {
  ExitStatus status;
  if (info.si_code == CLD_EXITED) {
    status.code = info.si_status;
  } else {
    status.signal = info.si_status;
  }
  return status;
}

// The two ends of a pipe, both close-on-exec so that no other child inherits them, and
// both above the standard streams, so that setting up a child's 0, 1 and 2 never
// overwrites one of them.
struct PipeEnds {
  UniqueFd read;
  UniqueFd write;
};

// If the process runs with stdout closed, a new pipe may get descriptor 1; it is then duplicated
// to the lowest free number from 3 up.
base::Result<UniqueFd, std::string> above_standard_streams(UniqueFd fd) {
  if (fd.get() > STDERR_FILENO) return fd;
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!moved.valid()) return base::Err(errno_text(errno));
  return moved;
}

base::Result<PipeEnds, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return base::Err(errno_text(errno));
  UniqueFd read(fds[0]);
  UniqueFd write(fds[1]);
  TRY_ASSIGN(read, above_standard_streams(std::move(read)));
  TRY_ASSIGN(write, above_standard_streams(std::move(write)));
  return PipeEnds{std::move(read), std::move(write)};
}

// One standard stream of the child: /dev/null, or the child's end of a new pipe.
base::Result<void, std::string> plan_stream(ChildPlan& plan, Stdio mode, int target, bool child_reads,
                                            std::optional<PipeEnds>& pipe) {
  if (mode == Stdio::kNull) return base::Ok();
  TRY_ASSIGN(auto ends, make_pipe());
  // The plan borrows only the number, so the caller's `pipe` has to keep this end open until
  // start_child() has run.
  plan.fds[target] = child_reads ? ends.read.get() : ends.write.get();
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
  ChildPlan plan;
  // These live until spawn() returns, which closes the parent's copies of the child's ends. With
  // the write end of stdout still open here, reading the child's output would never reach its end.
  std::optional<PipeEnds> in, out, err;
  TRY_VOID(plan_stream(plan, options.in, STDIN_FILENO, true, in));
  TRY_VOID(plan_stream(plan, options.out, STDOUT_FILENO, false, out));
  TRY_VOID(plan_stream(plan, options.err, STDERR_FILENO, false, err));
  if (options.cwd) plan.cwd = options.cwd->string();
  const std::string program = options.program.string();
  plan.candidates = program_candidates(program);
  plan.argv.push_back(program);
  plan.argv.insert(plan.argv.end(), options.args.begin(), options.args.end());
  Environment env = options.env;
  // Descendants inherit it: a start after a crash finds them by it.
  if (auto marker = groups ? groups->marker() : std::nullopt) env.set(marker->first, marker->second);
  plan.envp = env.to_strings();

  TRY_ASSIGN(const pid_t pid, start_child(plan));
  int pidfd = pidfd_open(pid);
  if (pidfd < 0) {
    // Saved first, because kill() and waitpid() may change errno.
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
  // The thread works on copies, as the object is gone before the child ends. Waiting with WNOWAIT
  // leaves the child a zombie, which keeps its pid taken until the group is removed; removing it
  // after the reap could hit a pid already in use again.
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

// Empty means still running; otherwise the status or an error, and once reaped the stored status
// on each later call. Under the lock it peeks with WNOWAIT, takes the pid out of groups_ and only
// then reaps, so groups_ does not keep a pid that the system may hand out again.
std::optional<base::Result<ExitStatus, std::string>> ChildProcess::try_reap(bool block) {
  siginfo_t info{};
  if (block) {
    // Wait outside the lock so that kill_group() is not held up meanwhile.
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.native_handle()), &info,
                    WEXITED | WNOWAIT) != 0) {
      // Another error, such as ECHILD after a different caller reaped the child, is left to the
      // checks under the lock, where a stored status answers first.
      if (errno != EINTR) break;
    }
  }
  std::lock_guard lock(reap_mutex_);
  if (status_) return base::Result<ExitStatus, std::string>(*status_);
  int fd = pidfd_.native_handle();
  // With WNOHANG a running child gives success and a si_pid of 0, so leftovers of the blocking
  // wait must be cleared before the test below.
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

// Tries before it waits, so a child that has already ended returns without suspending, and tries
// again after each wake, since only try_reap() yields a status.
asio::awaitable<base::Result<ExitStatus, std::string>> ChildProcess::wait() {
  for (;;) {
    if (auto done = try_reap(false)) co_return std::move(*done);
    auto [error] = co_await pidfd_.async_wait(Pipe::wait_read, asio::as_tuple(asio::use_awaitable));
    if (error) co_return base::Err(error.message());
  }
}

// Does not reap: the pid stays taken, so kill_group() can still reach descendants left in the
// group, and the status remains for wait().
asio::awaitable<void> ChildProcess::exited() {
  if (reaped()) co_return;
  (void)co_await pidfd_.async_wait(Pipe::wait_read, asio::as_tuple(asio::use_awaitable));
}

base::Result<ExitStatus, std::string> ChildProcess::wait_blocking() {
  for (;;) {
    if (auto done = try_reap(true)) return std::move(*done);
  }
}

// False once the child is reaped, as its id may then belong to others. True means only that the
// kill was attempted; the exit still has to be awaited.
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
