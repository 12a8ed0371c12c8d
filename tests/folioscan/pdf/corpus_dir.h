// Where the corpus tests find the shared real PDFs: FOLIOSCAN_CORPUS when set,
// else ../shared/corpus beside the repository.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace folioscan::testing {

inline std::filesystem::path corpus_dir() {
  if (const char* env = std::getenv("FOLIOSCAN_CORPUS")) return env;
  return std::filesystem::path(VANTRELO_SOURCE_DIR) / ".." / "shared" / "corpus";
}

}  // namespace folioscan::testing
