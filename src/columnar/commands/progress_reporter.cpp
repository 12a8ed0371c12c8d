/*
 * Builds a callback whose last reported count lives on the heap, so copies of the callback share
 * it.
 */
#include "columnar/commands/progress_reporter.h"

#include <memory>

namespace columnar::commands {

fetch::ProgressCallback progress_reporter(EventSink sink, std::string attribute) {
  auto last = std::make_shared<std::uint64_t>(0);
  return [sink = std::move(sink), attribute = std::move(attribute), last](std::uint64_t received,
                                                                          std::optional<std::uint64_t> total) {
    // After a report at 300000 the next comes at 562144 or later.
    if (received < *last + kProgressStepBytes) return;
    *last = received;
    sink(ProgressEvent{attribute, received, total});
  };
}

}  // namespace columnar::commands
