// The agent module's log target; every line starts "[agent]".
#pragma once

#include "base/log/log.h"

namespace commands::agent {

inline const base::log::Logger& agent_log() {
  static const base::log::Logger log = base::log::logger("vantrelo_desktop_lib::commands::agent");
  return log;
}

}  // namespace commands::agent
