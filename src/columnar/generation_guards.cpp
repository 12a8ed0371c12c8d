/*
 * Counts the open handles per generation and lets a removal run only at count zero.
 */
#include "columnar/generation_guards.h"

namespace columnar {

GenerationGuards::InFlight GenerationGuards::enter(const std::string& segment, std::int64_t version) {
  std::lock_guard lock(in_flight_mutex_);
  ++in_flight_[{segment, version}];
  return InFlight(this, segment, version);
}

void GenerationGuards::leave(const std::pair<std::string, std::int64_t>& key) {
  std::lock_guard lock(in_flight_mutex_);
  auto it = in_flight_.find(key);
  // With two handles open, the first drop leaves 1 and the entry stays.
  if (it != in_flight_.end() && --it->second <= 0) in_flight_.erase(it);
}

bool GenerationGuards::remove_unless_in_flight(const std::string& segment, std::int64_t version,
                                               const std::function<void()>& remove) {
  std::lock_guard lock(in_flight_mutex_);
  if (in_flight_.count({segment, version}) != 0) return false;
  // remove must not enter or leave a generation here: the mutex is held and not recursive.
  remove();
  return true;
}

}  // namespace columnar
