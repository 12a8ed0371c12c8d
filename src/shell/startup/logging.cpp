/*
 * Gives the shell one shared logger, sets up where it writes, and offers a fatal exit that reports
 * to both the log and standard error.
 */
#include <cstdio>
#include <cstdlib>

#include "shell/startup/desktop.h"

namespace shell {

namespace {

constexpr int kExitFatal = 1;

}  // namespace

const base::log::Logger& log() {
  static const base::log::Logger logger = base::log::logger(kLogTarget);
  return logger;
}

void init_logging(const std::filesystem::path& logs_dir) {
  base::log::LogConfig config;
  config.logs_dir = logs_dir;
  if (auto logged = base::log::init(config); !logged.ok()) {
    // Retries without the folder; the first attempt's error is then logged as a warning.
    config.logs_dir.reset();
    (void)base::log::init(config);
    log().warn("log file disabled: {}", logged.error());
  }
}
[[noreturn]] void fatal(const std::string& message) {
  log().error("{}", message);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kExitFatal);
}

}  // namespace shell
