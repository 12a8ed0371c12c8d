// run_captured: runs a child to its end with its standard output and error
// collected, for at most a time limit.
//
// Both outputs are read at the same time, so a child that fills one pipe while we
// wait on the other cannot stall. Past the limit the child's group is killed and
// the child reaped (kKill), or it is left running and reaped in the background once
// it ends (kLeaveRunning); either way nothing is left unreaped.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "base/result.h"
#include "platform/processes/child_process.h"

namespace platform {

inline constexpr std::chrono::milliseconds kCaptureTimeout{15000};
// Each output keeps at most this much; the rest is read and dropped.
inline constexpr std::size_t kMaxCapturedBytes = 4 * 1024 * 1024;

enum class OnTimeout { kKill, kLeaveRunning };

struct CapturedRun {
  ExitStatus status;
  std::string out;
  std::string err;
};

struct CaptureError {
  enum class Kind { kSpawn, kRead, kTimedOut };
  Kind kind;
  std::string message;  // the system's description; empty for a time-out
};

struct CaptureOptions {
  std::chrono::milliseconds timeout = kCaptureTimeout;
  OnTimeout on_timeout = OnTimeout::kKill;
  std::size_t max_bytes = kMaxCapturedBytes;
};

// The child's standard input is /dev/null; its outputs are piped whatever
// `options` says.
boost::asio::awaitable<base::Result<CapturedRun, CaptureError>> run_captured(SpawnOptions options,
                                                                             std::shared_ptr<ProcessGroups> groups,
                                                                             CaptureOptions capture = {});

}  // namespace platform
