// The column cache's log target.
#pragma once

#include "base/log/log.h"

namespace columnar {

inline const base::log::Logger& log() {
  static const base::log::Logger logger = base::log::logger("vantrelo_desktop_lib");
  return logger;
}

}  // namespace columnar
