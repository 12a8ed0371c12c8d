// Tesseract's network layers open OpenMP regions of four threads, many per text line.
// Between the small regions the threads spin, so a page costs about two and a half
// times the processor time of one thread for little gain, and every recognition on the
// pool brings four more. Recognition runs with OpenMP's thread limit at one instead:
// OMP_THREAD_LIMIT would do the same, but the OpenMP runtime reads it while the
// program loads, before any code of the program runs.
#pragma once

#include <functional>

namespace commands::ocr {

// Runs `work` on the calling thread with one OpenMP thread for every parallel region
// inside it. What `work` throws is thrown again after the region.
void with_single_openmp_thread(const std::function<void()>& work);

}  // namespace commands::ocr
