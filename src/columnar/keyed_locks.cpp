/*
 * Finds or creates a key's mutex under the map's lock, so callers share one.
 */
#include "columnar/keyed_locks.h"

namespace columnar {

std::shared_ptr<std::mutex> KeyedLocks::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto& slot = locks_[key];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

}  // namespace columnar
