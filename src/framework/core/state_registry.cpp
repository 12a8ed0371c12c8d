/*
 * Empties the type-to-state map under its lock; states still held elsewhere live on.
 */
#include "framework/core/state_registry.h"

namespace framework {

void StateRegistry::clear() {
  std::lock_guard lock(mutex_);
  states_.clear();
}

}  // namespace framework
