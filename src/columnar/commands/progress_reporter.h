// Thins a download's progress to one event per kProgressStepBytes received.
#pragma once

#include <cstdint>
#include <string>

#include "columnar/commands/columnar_event.h"
#include "columnar/fetch/transfer.h"

namespace columnar::commands {

inline constexpr std::uint64_t kProgressStepBytes = 262144;

fetch::ProgressCallback progress_reporter(EventSink sink, std::string attribute);

}  // namespace columnar::commands
