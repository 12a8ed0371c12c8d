// Whole runs of store work in child processes of their own, so that each run's peak
// resident size is its own: the parent holds no fixture, and fixtures are files made
// by other children. Shared by the research archive benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

namespace archive_bench {

// Ends the process at once: a benchmark whose fixture fails measures nothing.
void must(bool ok);

struct ChildRun {
  double seconds = 0;       // the child's wall time for the work, process start excluded
  double peak_rss_mib = 0;  // the child's ru_maxrss
};

// Runs work in a forked child, which leaves with _exit once it is done.
ChildRun in_child(const std::function<void()>& work);

// A folder of this process's own under the temporary folder, removed when it exits.
const std::filesystem::path& work_dir();

// The run's time as the iteration's manual time, its peak as the counter peak_rss_MiB.
void report(benchmark::State& state, const ChildRun& run);

}  // namespace archive_bench
