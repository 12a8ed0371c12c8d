// The log target of the local database's mutations.
#pragma once

#include "base/log/log.h"

namespace store::localdb {

inline const base::log::Logger& mutations_log() {
  static const base::log::Logger logger = base::log::logger("store::localdb");
  return logger;
}

}  // namespace store::localdb
