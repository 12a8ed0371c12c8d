// A test SQLite VFS over the default one that fails one chosen I/O call: the Nth
// write, sync or open of files whose path contains a given text. It is registered
// as the default VFS, so the store's own connections use it unchanged.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace reliability {

enum class FaultKind { Write, Sync, Open };

struct FaultPlan {
  FaultKind kind = FaultKind::Write;
  int64_t nth = 0;             // 1-based; 0 fails nothing
  int error = SQLITE_IOERR;    // or SQLITE_FULL
  std::string path_contains;   // only files whose path holds this text count
};

class FaultyVfs {
 public:
  // Installs the shim as the default VFS (once per process).
  static void install();

  // Arms a plan and zeroes the counters; calls are counted from here.
  static void arm(FaultPlan plan);
  // Stops failing; the counters keep counting.
  static void disarm();
  // Calls of the plan's kind seen since arm(), and whether the fault fired.
  static int64_t calls();
  static bool fired();
};

}  // namespace reliability
