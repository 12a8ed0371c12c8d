// Running the converters as a user does, one process per file, over the
// shared corpus and the generated documents: the file list, a benchmark loop
// over it, and the peak memory of one process.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

namespace folioscan::bench {

struct File {
  std::string path;
  std::size_t pages;
};

// The corpus (FOLIOSCAN_CORPUS, else the shared one) and the generated
// documents.
const std::vector<File>& files();
std::size_t total_pages();

// Runs `before 'FILE' after` for every file in each iteration; counts pages.
void run_all(benchmark::State& state, const std::string& before, const std::string& after);
void run_files(benchmark::State& state, const std::vector<File>& list, const std::string& before,
               const std::string& after);
// The pages of a PDF, or 0 when it does not open.
std::size_t page_count(const std::string& path);

// Peak resident memory of one process, in KiB.
double peak_kib(const std::vector<std::string>& argv);

}  // namespace folioscan::bench
