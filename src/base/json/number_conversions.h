// The three ways store rules turn a JSON number into a C++ number.
//
//   to float:               integers to the nearest double, floats as they are;
//   to integer, saturating: unsigned above the signed range gives the signed
//                           maximum; floats truncate toward zero and clamp to
//                           the signed range, NaN gives 0;
//   to integer, strict:     unsigned above the signed range gives 0, floats 0.
//
// Each takes a value that is a number (callers check first).
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace base::json {

double number_to_f64(const nlohmann::ordered_json& number);
int64_t number_to_i64_saturating(const nlohmann::ordered_json& number);
int64_t number_to_i64_strict(const nlohmann::ordered_json& number);

// The float step of the saturating conversion on its own.
int64_t f64_to_i64_saturating(double value);

}  // namespace base::json
