// An operator keyword as the interpreter's steps test it: against chains of
// literals, one test per operator they know. Each test compares the length
// and then the few bytes in place; a string comparison made a function call
// of every test, for every operator of every page.
#pragma once

#include <cstddef>
#include <string_view>

namespace folioscan::extractor {

class Keyword {
 public:
  constexpr explicit Keyword(std::string_view name) : name_(name) {}

  // Inlined always: left as calls, the tests cost what the string
  // comparisons did.
  template <std::size_t N>
  [[gnu::always_inline]] constexpr bool operator==(const char (&literal)[N]) const {
    if (name_.size() != N - 1) return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
      if (name_[i] != literal[i]) return false;
    return true;
  }

  constexpr std::string_view name() const { return name_; }

 private:
  std::string_view name_;
};

}  // namespace folioscan::extractor
