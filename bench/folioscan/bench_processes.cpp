// Process runs of the folioscan benchmarks.
#include "folioscan/bench_processes.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "folioscan/generated_documents.h"
#include "folioscan/pdf/document.h"

namespace folioscan::bench {

namespace fs = std::filesystem;

// Runs converters as child processes over a list of PDFs and reports page throughput, or the peak
// memory of a single run. The list is built once, on the first call, and then shared, so the page
// counts and every run_all see the same files. Corpus files that page_count cannot read are left
// out, while generated documents are added with their known page count. A directory error ends the
// walk without throwing, so a missing corpus leaves just the generated documents.
const std::vector<File>& files() {
  static const std::vector<File> out = [] {
    std::vector<File> v;
    const char* env = std::getenv("FOLIOSCAN_CORPUS");
    fs::path root = env ? env : FOLIOSCAN_CORPUS_DIR;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path().extension() != ".pdf") continue;
      const std::size_t pages = page_count(it->path().string());
      if (pages == 0) continue;  // the empty and the encrypted file
      v.push_back({it->path().string(), pages});
    }
    for (const auto& g : generated_documents()) v.push_back({g, kGeneratedPages});
    return v;
  }();
  return out;
}

std::size_t total_pages() {
  std::size_t n = 0;
  for (const auto& f : files()) n += f.pages;
  return n;
}

void run_files(benchmark::State& state, const std::vector<File>& list, const std::string& before,
               const std::string& after) {
  std::size_t pages = 0;
  for (const auto& f : list) pages += f.pages;
  // The quoted path is joined directly to both parts, so `before` must end with its own space and
  // `after` begin with one.
  for (auto _ : state)
    for (const auto& f : list)
      benchmark::DoNotOptimize(std::system((before + "'" + f.path + "'" + after + " >/dev/null 2>&1").c_str()));
  state.counters["pages"] = static_cast<double>(pages);
  // kIsRate divides by the measured time: 100 pages over 3 iterations in 6 s give 50 pages/s. The
  // children's work is not in this process's processor time, so callers need UseRealTime for a
  // meaningful rate.
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void run_all(benchmark::State& state, const std::string& before, const std::string& after) {
  run_files(state, files(), before, after);
}

std::size_t page_count(const std::string& path) {
  auto doc = folioscan::pdf::Document::open_file(path);
  if (!doc.ok()) return 0;
  auto pages = doc->pages();
  return pages.ok() ? pages->size() : 0;
}

// Peak resident memory of one process.
double peak_kib(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which exit would run and flush a second time.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // Yields the usage of this child alone, whereas getrusage with RUSAGE_CHILDREN would give the
  // largest of all children waited for so far.
  wait4(pid, &status, 0, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

}  // namespace folioscan::bench
