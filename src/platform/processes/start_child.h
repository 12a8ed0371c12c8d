// start_child: forks and executes one child program so that it dies with us.
//
// posix_spawn cannot give a child a parent-death signal, so the child is made here: in
// a process group of its own, with SIGKILL as its parent-death signal (a desktop that
// crashes or is killed takes the child with it), an empty signal mask and every
// disposition at its default, its standard streams as asked, a working folder of its
// own when asked, and nothing else of ours open. Between fork and exec the child calls
// only async-signal-safe functions on what was prepared before the fork.
//
// The kernel sends the parent-death signal when the *thread* that forked exits, not
// the process, so every fork happens on one thread that lives as long as the program
// (a pool or test thread that ends would otherwise kill its children with it).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {

struct ChildPlan {
  std::vector<std::string> candidates;  // full paths to try, in order (the PATH search done)
  std::vector<std::string> argv;        // argv[0] first
  std::vector<std::string> envp;        // "NAME=value"
  std::optional<std::string> cwd;
  int fds[3] = {-1, -1, -1};            // what becomes 0, 1 and 2; -1: /dev/null
};

// Starts the child; its pid, or the system's description of why it could not run (a
// missing program, a working folder that cannot be entered).
base::Result<pid_t, std::string> start_child(const ChildPlan& plan);

// The programs `name` may be, by the PATH of our own environment (the name itself
// when it holds a "/").
std::vector<std::string> program_candidates(const std::string& name);

}  // namespace platform
