// The wall clock of the store: every time the store writes comes from here.
#pragma once

#include <cstdint>

namespace store {

// Current UTC time in milliseconds since the Unix epoch.
int64_t now_unix_ms();

}  // namespace store
