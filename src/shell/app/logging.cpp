/*
 * Builds the shell's spdlog logger and publishes it in spdlog's registry, where log looks it up by
 * name.
 */
#include "shell/app/logging.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace shell {

void init_logging(const std::filesystem::path& logs_dir) {
  std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stdout_sink_mt>()};
  try {
    sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>((logs_dir / "vantrelo.log").string(),
                                                                           kLogFileBytes, kLogFiles));
  } catch (const spdlog::spdlog_ex&) {
    // No log folder: standard output still works.
  }
  auto logger = std::make_shared<spdlog::logger>(kLogTarget, sinks.begin(), sinks.end());
  logger->set_level(spdlog::level::trace);
  logger->set_pattern("%Y-%m-%dT%H:%M:%S.%e[%n][%l] %v");
  // Flushing at the lowest level writes out each message at once, so a crash loses none already
  // logged.
  logger->flush_on(spdlog::level::trace);
  // Registering a name twice throws, so an earlier logger is dropped first.
  spdlog::drop(kLogTarget);
  spdlog::register_logger(logger);
}

std::shared_ptr<spdlog::logger> log() {
  if (auto l = spdlog::get(kLogTarget)) return l;
  // Not registered, so a later init_logging still takes effect.
  auto l = std::make_shared<spdlog::logger>(kLogTarget, std::make_shared<spdlog::sinks::stdout_sink_mt>());
  l->set_level(spdlog::level::trace);
  return l;
}

}  // namespace shell
