/*
 * Forks a child for each piece of work; the child times itself and sends the seconds through a
 * pipe, and the parent reads the peak when it reaps the child. A failed must in the child also
 * ends the parent, through the checks in in_child. The parent has to call work_dir first, since a
 * folder first made in a child would carry that child's process id and stay behind.
 */
#include "store/child_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

namespace archive_bench {
namespace {

namespace fs = std::filesystem;

struct WorkDir {
  fs::path path;
  WorkDir() : path(fs::temp_directory_path() / ("vantrelo-archive-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~WorkDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

void must(bool ok) {
  if (!ok) std::abort();
}

ChildRun in_child(const std::function<void()>& work) {
  int pipe_fds[2];
  must(::pipe(pipe_fds) == 0);
  pid_t pid = ::fork();
  must(pid >= 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    auto start = std::chrono::steady_clock::now();
    work();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    must(::write(pipe_fds[1], &seconds, sizeof seconds) == sizeof seconds);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  ChildRun run;
  // The parent's write end is closed by now, so a child that aborts early gives end of file here
  // instead of a read that blocks.
  must(::read(pipe_fds[0], &run.seconds, sizeof run.seconds) == sizeof run.seconds);
  ::close(pipe_fds[0]);
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child, not a maximum over all children so far.
  must(::wait4(pid, &status, 0, &usage) == pid);
  must(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  run.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return run;
}

const fs::path& work_dir() {
  // Children leave with _exit, so only the parent removes it.
  static const WorkDir dir;
  return dir.path;
}

void report(benchmark::State& state, const ChildRun& run) {
  state.SetIterationTime(run.seconds);
  state.counters["peak_rss_MiB"] = run.peak_rss_mib;
}

}  // namespace archive_bench
