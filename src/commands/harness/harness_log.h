// The harness module's log target; every line starts "[harness]".
#pragma once

#include "base/log/log.h"

namespace commands::harness {

inline const base::log::Logger& harness_log() {
  static const base::log::Logger log = base::log::logger("vantrelo_desktop_lib::commands::harness");
  return log;
}

}  // namespace commands::harness
