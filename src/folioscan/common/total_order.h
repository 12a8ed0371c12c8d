// IEEE 754 totalOrder for floats: every bit pattern has its place, so a sort by
// a float key is a strict weak order even with NaNs and signed zeros.
//
// Order: -NaN < -inf < ... < -0.0 < +0.0 < ... < +inf < +NaN. The plain
// comparison operators are not a strict weak order once a NaN appears, which is
// why the converter's orderings use these keys wherever a float orders things.
#pragma once

#include <bit>
#include <cstdint>

namespace folioscan::common {

// A signed integer that compares as the float does under totalOrder.
constexpr std::int32_t total_order_key(float v) {
  auto b = std::bit_cast<std::int32_t>(v);
  return b ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(b >> 31) >> 1);
}
constexpr std::int64_t total_order_key(double v) {
  auto b = std::bit_cast<std::int64_t>(v);
  return b ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(b >> 63) >> 1);
}

constexpr bool total_less(float a, float b) { return total_order_key(a) < total_order_key(b); }
constexpr bool total_less(double a, double b) { return total_order_key(a) < total_order_key(b); }
constexpr bool total_greater(float a, float b) { return total_less(b, a); }
constexpr bool total_greater(double a, double b) { return total_less(b, a); }

// -1, 0 or 1 under totalOrder (0 only for identical bit patterns).
constexpr int total_compare(float a, float b) {
  auto ka = total_order_key(a), kb = total_order_key(b);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}
constexpr int total_compare(double a, double b) {
  auto ka = total_order_key(a), kb = total_order_key(b);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

}  // namespace folioscan::common
