#include "commands/ocr/openmp_limit.h"

#include <exception>

namespace commands::ocr {

void with_single_openmp_thread(const std::function<void()>& work) {
  std::exception_ptr thrown;
  // A host teams region of one team: its thread limit binds the parallel regions that
  // run inside it, and ends with it. An exception must not leave an OpenMP region.
#pragma omp teams num_teams(1) thread_limit(1)
  {
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();
    }
  }
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace commands::ocr
