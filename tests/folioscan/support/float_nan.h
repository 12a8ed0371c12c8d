// The quiet NaN that the converter's items carry for a coordinate or size they do
// not have, for the tests that build such items.
#pragma once

#include <limits>

namespace folioscan::testing {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace folioscan::testing
