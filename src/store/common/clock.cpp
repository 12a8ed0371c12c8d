// Wall-clock time in milliseconds.
#include "store/common/clock.h"

#include <chrono>

namespace store {

int64_t now_unix_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace store
