// Logging: one facility for the whole process, one logger per target.
//
// A target is a module path ("store::localdb", "curl::multi"); its level is
// the configuration's default unless a cap names the target or one of its
// parents ("curl" caps "curl" and "curl::multi", not "curly"). Lines go to
// standard output and to a rotating file in the logs folder, laid out as
// "[date][time][target][LEVEL] message".
//
//   static const base::log::Logger kLog = base::log::logger("store::localdb");
//   kLog.info("opened {} in {} ms", path, ms);
//
// Loggers are cheap handles and may be taken before init(); until then lines
// go to standard output with the default levels. Everything here is safe to
// call from any thread. spdlog stays out of this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/result.h"

namespace base::log {

enum class Level : uint8_t { kTrace, kDebug, kInfo, kWarn, kError, kOff };

// Targets of the libraries whose chatter is capped at info by default.
inline constexpr std::string_view kHttp2Target = "http2";
inline constexpr std::string_view kHttp1Target = "beast";
inline constexpr std::string_view kHttpUtilTarget = "http_util";
inline constexpr std::string_view kHttpClientTarget = "curl";
inline constexpr std::string_view kTlsTarget = "tls";
inline constexpr std::string_view kTracingTarget = "tracing";

inline constexpr size_t kMaxLogFileBytes = 40000;
// Older files kept beside the current one when it rotates.
inline constexpr size_t kRotatedLogFiles = 4;
inline constexpr std::string_view kDefaultLogFileName = "vantrelo-desktop.log";

struct TargetCap {
  std::string target;
  Level level;
};

// The six library targets at info.
std::vector<TargetCap> default_target_caps();

struct LogConfig {
  // The rotating file goes here (created when missing); none without it.
  std::optional<std::filesystem::path> logs_dir;
  std::string file_name = std::string(kDefaultLogFileName);
  size_t max_file_bytes = kMaxLogFileBytes;
  size_t rotated_files = kRotatedLogFiles;
  bool to_stdout = true;
  Level default_level = Level::kTrace;
  std::vector<TargetCap> caps = default_target_caps();
};

// Replaces the outputs and levels of every logger, existing ones included.
// Fails (keeping the previous set-up) when the log file cannot be opened.
Result<void, std::string> init(const LogConfig& config);

// The level a target gets under a configuration.
Level level_for_target(const LogConfig& config, std::string_view target);

namespace detail {
struct TargetState;
bool enabled(const TargetState* state, Level level);
void write(const TargetState* state, Level level, std::string_view message);
}  // namespace detail

class Logger {
 public:
  bool enabled(Level level) const { return detail::enabled(state_, level); }

  template <typename... Args>
  void log(Level level, fmt::format_string<Args...> format, Args&&... args) const {
    if (!enabled(level)) return;
    write(level, fmt::vformat(format, fmt::make_format_args(args...)));
  }
  template <typename... Args>
  void trace(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::kTrace, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void debug(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::kDebug, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::kInfo, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void warn(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::kWarn, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    log(Level::kError, format, std::forward<Args>(args)...);
  }
  // A message written as it is (no formatting).
  void write(Level level, std::string_view message) const { detail::write(state_, level, message); }

 private:
  friend Logger logger(std::string_view target);
  explicit Logger(const detail::TargetState* state) : state_(state) {}
  const detail::TargetState* state_;  // lives as long as the process
};

// The logger of a target; the same target always gives the same logger.
Logger logger(std::string_view target);

}  // namespace base::log
