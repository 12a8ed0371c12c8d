// A JSON number as read: an unsigned 64-bit integer, a signed 64-bit integer
// (negative values only) or a 64-bit float.
//
// Keeping the three apart lets readers tell 3 from 3.0 and check integer ranges
// without a round trip through double.
#pragma once

#include <cstdint>

namespace base::json {

class Number {
 public:
  enum class Kind : uint8_t { kUnsigned, kSigned, kFloat };

  static constexpr Number from_unsigned(uint64_t v) { Number n(Kind::kUnsigned); n.u_ = v; return n; }
  static constexpr Number from_signed(int64_t v) { Number n(Kind::kSigned); n.i_ = v; return n; }
  static constexpr Number from_float(double v) { Number n(Kind::kFloat); n.d_ = v; return n; }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_integer() const { return kind_ != Kind::kFloat; }
  // Raw accessors: only for the matching kind.
  constexpr uint64_t unsigned_value() const { return u_; }
  constexpr int64_t signed_value() const { return i_; }
  constexpr double float_value() const { return d_; }
  // The nearest double, whatever the kind.
  constexpr double to_double() const {
    switch (kind_) {
      case Kind::kUnsigned: return static_cast<double>(u_);
      case Kind::kSigned: return static_cast<double>(i_);
      case Kind::kFloat: break;
    }
    return d_;
  }

 private:
  explicit constexpr Number(Kind k) : kind_(k), u_(0) {}
  Kind kind_;
  union {
    uint64_t u_;
    int64_t i_;
    double d_;
  };
};

}  // namespace base::json
