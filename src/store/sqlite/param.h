// A value bound to one positional parameter (?1, ?2, ...) of a statement.
//
// A Param only refers to the text or bytes it was made from; it lives for the one call
// it is passed to, so those must outlive that call (they always do when the Params are
// written in the call's argument list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace store::sqlite {

class Param {
 public:
  enum class Type { Null, Integer, Real, Text, Blob };

  Param(std::nullptr_t) {}       // NOLINT(implicit)
  Param(std::nullopt_t) {}       // NOLINT(implicit)
  Param(bool v) : type_(Type::Integer), integer_(v ? 1 : 0) {}  // NOLINT(implicit)
  Param(int v) : type_(Type::Integer), integer_(v) {}           // NOLINT(implicit)
  Param(int64_t v) : type_(Type::Integer), integer_(v) {}       // NOLINT(implicit)
  Param(double v) : type_(Type::Real), real_(v) {}              // NOLINT(implicit)
  Param(std::string_view v) : type_(Type::Text), text_(v) {}    // NOLINT(implicit)
  Param(const char* v) : type_(Type::Text), text_(v), terminated_(true) {}         // NOLINT(implicit)
  Param(const std::string& v) : type_(Type::Text), text_(v), terminated_(true) {}  // NOLINT(implicit)
  Param(std::span<const uint8_t> v) : type_(Type::Blob), blob_(v) {}  // NOLINT(implicit)
  Param(const std::vector<uint8_t>& v) : type_(Type::Blob), blob_(v) {}  // NOLINT(implicit)
  template <typename T>
  Param(const std::optional<T>& v) {  // NOLINT(implicit): none binds NULL
    if (v) *this = Param(*v);
  }

  Type type() const { return type_; }
  int64_t integer() const { return integer_; }
  double real() const { return real_; }
  std::string_view text() const { return text_; }
  // Whether a NUL byte follows the text (it came from a C string or a std::string).
  bool terminated() const { return terminated_; }
  std::span<const uint8_t> blob() const { return blob_; }

 private:
  Type type_ = Type::Null;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string_view text_;
  bool terminated_ = false;
  std::span<const uint8_t> blob_;
};

// The values of one call, bound in order from ?1.
using Params = std::initializer_list<Param>;

}  // namespace store::sqlite
