// The program's logging: standard output and size-capped files in local/logs, every
// level, "time[target][level] message".
#pragma once

#include <filesystem>
#include <memory>

namespace spdlog {
class logger;
}

namespace shell {

inline constexpr const char* kLogTarget = "vantrelo_desktop_lib";
inline constexpr std::size_t kLogFileBytes = 40000;
inline constexpr std::size_t kLogFiles = 5;

// Sets up the shell's logger; a log folder that cannot be opened leaves standard
// output only.
void init_logging(const std::filesystem::path& logs_dir);
// The shell's logger (standard output only before init_logging).
std::shared_ptr<spdlog::logger> log();

}  // namespace shell
