// The processes below one process, read from /proc: for tests and benchmarks that
// reach the web or browser processes a program started.
#pragma once

#include <string_view>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// The processes anywhere below `root` whose name begins with `name` (the kernel keeps
// 15 characters of a process's name).
std::vector<pid_t> descendants_named(pid_t root, std::string_view name);

}  // namespace testing_support
