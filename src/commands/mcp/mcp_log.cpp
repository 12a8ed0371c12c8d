// The tool server's logger: a clone of the program's default logger under our target,
// made on first use so it picks up the sinks start-up installed.
#include "commands/mcp/mcp_log.h"

#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace commands::mcp {
namespace {

std::shared_ptr<spdlog::logger> logger() {
  const std::string name(kLogTarget);
  if (auto existing = spdlog::get(name)) return existing;
  auto made = spdlog::default_logger()->clone(name);
  try {
    spdlog::register_logger(made);
  } catch (const spdlog::spdlog_ex&) {
    // Another thread registered it first; use that one.
    if (auto existing = spdlog::get(name)) return existing;
  }
  return made;
}

void write(spdlog::level::level_enum level, std::string_view line) {
  try {
    logger()->log(level, "{}", line);
  } catch (...) {
    // Logging must never end a request or a command.
  }
}

}  // namespace

void log_info(std::string_view line) { write(spdlog::level::info, line); }
void log_error(std::string_view line) { write(spdlog::level::err, line); }

}  // namespace commands::mcp
