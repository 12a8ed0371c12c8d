// Result<T, E>: the value of an operation that can fail, or the error it failed with.
//
// Errors are values in this code base: functions that can fail return a Result and
// never throw across a module boundary. Result<void, E> carries only the error.
// Results are [[nodiscard]] so that a failure cannot be dropped by accident.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

namespace result_detail {
// Reading the value of an error, or the error of a value, is a programming error. It
// ends the process with a message in every build: an assert is gone from release
// builds, where the variant would throw an exception nobody catches across modules.
[[noreturn]] inline void misuse(const char* what) {
  std::fprintf(stderr, "base::Result: %s\n", what);
  std::abort();
}
}  // namespace result_detail

// Ok() for Result<void, E>: `return base::Ok();`
struct OkTag {};
inline OkTag Ok() { return {}; }

// Wraps an error so that `return Err(e);` converts to any Result<T, E>.
template <typename E>
struct Err {
  E error;
  explicit Err(E e) : error(std::move(e)) {}
};
template <typename E>
Err(E) -> Err<E>;

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(implicit)
  // Anything that converts to T (a JSON value to a command's output, say).
  template <typename U,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<U>, T> &&
                                        !std::is_same_v<std::decay_t<U>, Result> &&
                                        std::is_constructible_v<T, U&&> && std::is_convertible_v<U&&, T>>>
  Result(U&& value) : data_(std::in_place_index<0>, T(std::forward<U>(value))) {}  // NOLINT(implicit)
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U, E>>>
  Result(Err<U> err) : data_(std::in_place_index<1>, E(std::move(err.error))) {}  // NOLINT

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return *std::get_if<0>(&checked_value()); }
  const T& value() const& { return *std::get_if<0>(&checked_value()); }
  T&& value() && { return std::move(*std::get_if<0>(&checked_value())); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return *std::get_if<1>(&checked_error()); }
  const E& error() const& { return *std::get_if<1>(&checked_error()); }
  E&& error() && { return std::move(*std::get_if<1>(&checked_error())); }

  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

  // Applies f to the value; an error passes through unchanged.
  template <typename F>
  auto map(F&& f) && -> Result<std::invoke_result_t<F, T&&>, E> {
    if (ok()) return std::forward<F>(f)(std::move(*this).value());
    return Err(std::move(*this).error());
  }
  // Turns the error into another error type; a value passes through unchanged.
  template <typename F>
  auto map_error(F&& f) && -> Result<T, std::invoke_result_t<F, E&&>> {
    if (ok()) return std::move(*this).value();
    return Err(std::forward<F>(f)(std::move(*this).error()));
  }

 private:
  std::variant<T, E>& checked_value() {
    if (!ok()) result_detail::misuse("value() of an error");
    return data_;
  }
  const std::variant<T, E>& checked_value() const {
    if (!ok()) result_detail::misuse("value() of an error");
    return data_;
  }
  std::variant<T, E>& checked_error() {
    if (ok()) result_detail::misuse("error() of a value");
    return data_;
  }
  const std::variant<T, E>& checked_error() const {
    if (ok()) result_detail::misuse("error() of a value");
    return data_;
  }

  std::variant<T, E> data_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  Result(OkTag) {}  // NOLINT(implicit)
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U, E>>>
  Result(Err<U> err) : error_(E(std::move(err.error))), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  void value() const {
    if (!ok()) result_detail::misuse("value() of an error");
  }

  E& error() & { return checked_error(); }
  const E& error() const& { return checked_error(); }
  E&& error() && { return std::move(checked_error()); }

  template <typename F>
  auto map_error(F&& f) && -> Result<void, std::invoke_result_t<F, E&&>> {
    if (ok()) return {};
    return Err(std::forward<F>(f)(std::move(error_)));
  }

 private:
  E& checked_error() {
    if (!failed_) result_detail::misuse("error() of a value");
    return error_;
  }
  const E& checked_error() const {
    if (!failed_) result_detail::misuse("error() of a value");
    return error_;
  }

  E error_{};
  bool failed_ = false;
};

}  // namespace base

// Early return of the error of an expression that yields a Result.
//   TRY_ASSIGN(auto rows, load_rows(db));
#define VANTRELO_CONCAT_INNER(a, b) a##b
#define VANTRELO_CONCAT(a, b) VANTRELO_CONCAT_INNER(a, b)
#define TRY_ASSIGN_IMPL(tmp, decl, expr)      \
  auto tmp = (expr);                          \
  if (!tmp.ok()) return ::base::Err(std::move(tmp).error()); \
  decl = std::move(tmp).value()
#define TRY_ASSIGN(decl, expr) TRY_ASSIGN_IMPL(VANTRELO_CONCAT(try_tmp_, __LINE__), decl, expr)
#define TRY_VOID(expr)                                          \
  do {                                                          \
    auto try_void_tmp = (expr);                                 \
    if (!try_void_tmp.ok()) return ::base::Err(std::move(try_void_tmp).error()); \
  } while (0)
