// The updater's log targets: the commands' own, and the check and download's.
#pragma once

#include "base/log/log.h"

namespace commands::updater {

inline const base::log::Logger& log() {
  static const base::log::Logger logger = base::log::logger("vantrelo_desktop_lib::commands::updater");
  return logger;
}

inline const base::log::Logger& check_log() {
  static const base::log::Logger logger = base::log::logger("vantrelo_desktop_lib::commands::updater::check");
  return logger;
}

}  // namespace commands::updater
