// The tool server's log lines, through the program's logger for our target.
#include "commands/mcp/mcp_log.h"

#include "base/log/log.h"

namespace commands::mcp {
namespace {

const base::log::Logger& logger() {
  static const base::log::Logger kLog = base::log::logger(kLogTarget);
  return kLog;
}

}  // namespace

void log_info(std::string_view line) { logger().write(base::log::Level::kInfo, line); }
void log_error(std::string_view line) { logger().write(base::log::Level::kError, line); }

}  // namespace commands::mcp
