// Number conversions of the store rules.
#include "base/json/number_conversions.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace base::json {
namespace {

// Reads a parsed JSON number in the form it is stored in (unsigned, signed or float) and only then
// converts it. The unsigned test has to come before is_number_integer(), which is also true for
// unsigned values; reading those as int64_t could turn large ones negative. The saturating and
// strict conversions share this order and differ in what floats and too large unsigned values
// give.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// 2^63: the first double above the signed range (kMax itself is not a double).
constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

double number_to_f64(const nlohmann::ordered_json& number) {
  if (number.is_number_unsigned()) return static_cast<double>(number.get<uint64_t>());
  if (number.is_number_integer()) return static_cast<double>(number.get<int64_t>());
  return number.get<double>();
}

int64_t f64_to_i64_saturating(double value) {
  if (std::isnan(value)) return 0;
  // Casting an out-of-range double is undefined behaviour, so 2^63 is clamped here, while -2^63
  // itself fits and passes both tests.
  if (value >= kTwoTo63) return kMax;
  if (value < -kTwoTo63) return kMin;
  return static_cast<int64_t>(value);  // truncates toward zero
}

int64_t number_to_i64_saturating(const nlohmann::ordered_json& number) {
  if (number.is_number_unsigned()) {
    uint64_t u = number.get<uint64_t>();
    return u > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(u);
  }
  if (number.is_number_integer()) return number.get<int64_t>();
  return f64_to_i64_saturating(number.get<double>());
}

int64_t number_to_i64_strict(const nlohmann::ordered_json& number) {
  if (number.is_number_unsigned()) {
    uint64_t u = number.get<uint64_t>();
    return u > static_cast<uint64_t>(kMax) ? 0 : static_cast<int64_t>(u);
  }
  if (number.is_number_integer()) return number.get<int64_t>();
  return 0;
}

}  // namespace base::json
