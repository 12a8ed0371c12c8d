// The AI module's log target; every line starts "[ai]".
#pragma once

#include "base/log/log.h"

namespace commands::ai {

inline const base::log::Logger& ai_log() {
  static const base::log::Logger log = base::log::logger("vantrelo_desktop_lib::commands::ai");
  return log;
}

}  // namespace commands::ai
