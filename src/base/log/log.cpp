// The logging facility over spdlog: a registry of targets sharing one set of
// outputs (a distributing sink whose children init() replaces).
#include "base/log/log.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace base::log {
namespace detail {

// What a Logger handle points to. The registry holds each one by unique_ptr and does not erase it,
// so its address stays valid as the map grows.
struct TargetState {
  std::string name;
  // Atomic because enabled() reads it without the registry's mutex while init() may be storing a
  // new level.
  std::atomic<uint8_t> level;
  std::shared_ptr<spdlog::logger> logger;
};

}  // namespace detail
namespace {

// Time, target and level in brackets, then the message.
constexpr const char* kLinePattern = "[%Y-%m-%d][%H:%M:%S][%n][%*] %v";

// Prints the level for the %* flag of kLinePattern; spdlog's err and critical both come out as
// ERROR.
class LevelNameFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    std::string_view name = "TRACE";
    switch (msg.level) {
      case spdlog::level::trace: name = "TRACE"; break;
      case spdlog::level::debug: name = "DEBUG"; break;
      case spdlog::level::info: name = "INFO"; break;
      case spdlog::level::warn: name = "WARN"; break;
      case spdlog::level::err:
      case spdlog::level::critical: name = "ERROR"; break;
      default: break;
    }
    dest.append(name.data(), name.data() + name.size());
  }
  // spdlog copies a pattern formatter by cloning its custom flags, so each copy needs its own
  // instance.
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }
};

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  // The flag must be added before the pattern is set: set_pattern compiles the pattern at once and
  // would not know %* otherwise.
  formatter->add_flag<LevelNameFlag>('*').set_pattern(kLinePattern);
  return formatter;
}

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::kTrace: return spdlog::level::trace;
    case Level::kDebug: return spdlog::level::debug;
    case Level::kInfo: return spdlog::level::info;
    case Level::kWarn: return spdlog::level::warn;
    case Level::kError: return spdlog::level::err;
    case Level::kOff: break;
  }
  return spdlog::level::off;
}

std::shared_ptr<spdlog::sinks::sink> stdout_sink() {
  auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  sink->set_formatter(line_formatter());
  return sink;
}

// The one facility of the process; its mutex guards the config and the map.
class Registry {
 public:
  // Starting with a standard output sink is what lets loggers write before init() has run.
  Registry() : outputs_(std::make_shared<spdlog::sinks::dist_sink_mt>()) {
    outputs_->set_sinks({stdout_sink()});
  }

  detail::TargetState* get(std::string_view target) {
    std::lock_guard lock(mutex_);
    // The map's transparent std::less<> lets this look up a string_view without building a
    // std::string.
    auto it = targets_.find(target);
    if (it != targets_.end()) return it->second.get();
    auto state = std::make_unique<detail::TargetState>();
    state->name = std::string(target);
    // Uses the configuration in force now, so a target first asked for after init() gets that
    // configuration's caps.
    state->level = static_cast<uint8_t>(level_for_target(config_, target));
    // Every logger shares the one distributing sink, so init() redirects existing loggers by
    // replacing its children.
    state->logger = std::make_shared<spdlog::logger>(state->name, outputs_);
    state->logger->set_level(spdlog::level::trace);  // filtering is ours
    state->logger->flush_on(spdlog::level::trace);   // lines survive a crash
    // Taken before the move below, which leaves state null.
    detail::TargetState* raw = state.get();
    targets_.emplace(state->name, std::move(state));
    return raw;
  }

  // Builds the new sinks before touching any shared state, so an early error return leaves the old
  // configuration, outputs and levels in place. With to_stdout false and no logs_dir the sink list
  // is empty and lines go nowhere.
  Result<void, std::string> init(const LogConfig& config) {
    std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
    if (config.to_stdout) sinks.push_back(stdout_sink());
    if (config.logs_dir) {
      std::error_code ec;
      std::filesystem::create_directories(*config.logs_dir, ec);
      if (ec) return Err(fmt::format("cannot create the logs folder {}: {}", config.logs_dir->string(), ec.message()));
      // The sink's constructor opens the file and throws when it cannot; the exception becomes an
      // Err here so that it does not leave the module.
      try {
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            (*config.logs_dir / config.file_name).string(), config.max_file_bytes, config.rotated_files);
        file->set_formatter(line_formatter());
        sinks.push_back(std::move(file));
      } catch (const std::exception& e) {
        return Err(std::string(e.what()));
      }
    }
    // Held until the levels are updated, so a concurrent get() computes its level from the old or
    // the new configuration, and a target it adds first is updated by the loop.
    std::lock_guard lock(mutex_);
    config_ = config;
    outputs_->set_sinks(std::move(sinks));
    for (auto& [name, state] : targets_) {
      state->level = static_cast<uint8_t>(level_for_target(config_, name));
    }
    return Ok();
  }

 private:
  std::mutex mutex_;
  LogConfig config_;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> outputs_;
  std::map<std::string, std::unique_ptr<detail::TargetState>, std::less<>> targets_;
};

// Built on first use, so static loggers in other source files can be taken whatever the order of
// static initialisation.
Registry& registry() {
  // Never destroyed: loggers may still be used by threads and static
  // destructors while the process exits.
  static Registry* instance = new Registry();
  return *instance;
}

bool covers(std::string_view cap, std::string_view target) {
  if (target.size() < cap.size() || target.substr(0, cap.size()) != cap) return false;
  // After the shared prefix the target must end or go on with "::". For the cap "curl",
  // "curl::multi" leaves "::" and matches; "curly" leaves "y" and does not.
  return target.size() == cap.size() || target.substr(cap.size(), 2) == "::";
}

}  // namespace

std::vector<TargetCap> default_target_caps() {
  std::vector<TargetCap> caps;
  for (std::string_view t : {kHttp2Target, kHttp1Target, kHttpUtilTarget, kHttpClientTarget, kTlsTarget,
                             kTracingTarget}) {
    caps.push_back({std::string(t), Level::kInfo});
  }
  return caps;
}

Level level_for_target(const LogConfig& config, std::string_view target) {
  // The most specific cap wins, so "curl::multi" may be set apart from "curl".
  size_t best_length = 0;
  Level level = config.default_level;
  // Lets a first match with an empty cap target count, as its length 0 does not exceed
  // best_length.
  bool found = false;
  for (const auto& cap : config.caps) {
    // The strict comparison means that of two caps with the same target the first in the list
    // wins.
    if (covers(cap.target, target) && (!found || cap.target.size() > best_length)) {
      found = true;
      best_length = cap.target.size();
      level = cap.level;
    }
  }
  return level;
}

Result<void, std::string> init(const LogConfig& config) { return registry().init(config); }

Logger logger(std::string_view target) { return Logger(registry().get(target)); }

namespace detail {

bool enabled(const TargetState* state, Level level) {
  // Levels compare by their order in the enum, so a target at kOff admits nothing. A message at
  // kOff needs its own check, or it would pass there. The relaxed load suffices because no other
  // data depends on the level.
  return level != Level::kOff && static_cast<uint8_t>(level) >= state->level.load(std::memory_order_relaxed);
}

void write(const TargetState* state, Level level, std::string_view message) {
  // Logger::write() comes here without a check of its own, while Logger::log() has already checked
  // to avoid needless formatting.
  if (!enabled(state, level)) return;
  // The message goes in as plain text, not as a format string, so braces in it are written as they
  // are.
  state->logger->log(to_spdlog(level), message);
}

}  // namespace detail
}  // namespace base::log
