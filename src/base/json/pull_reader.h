// A strict, streaming JSON reader over UTF-8 text that reports where it stopped.
//
// The caller pulls values in document order: peek() tells the kind of the next
// value, the read_* calls consume scalars, begin_object()/next_key() and
// begin_array()/next_element() walk containers, skip_value() passes over a
// value while still checking that it is well-formed. Nothing is built: strings
// without escapes come back as views into the input, escaped ones are decoded
// into a buffer the reader reuses, so reading allocates almost nothing.
//
// Strict means RFC 8259 and nothing more: no comments, no trailing commas, no
// leading zeros, no control characters or invalid UTF-8 inside texts, no lone
// surrogate escapes, and only whitespace after the top-level value (finish()).
// Arrays and objects that are read (not skipped) take one level of a nesting
// budget; running out stops reading with a nesting error, which bounds the
// recursion of readers built on top.
//
// Errors carry a message and the line and column where reading stopped. After
// an error the reader is in an unspecified place and must not be used further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/number.h"
#include "base/json/read_error.h"
#include "base/result.h"

namespace base::json {

// The nesting budget: 127 nested arrays or objects are read, the 128th is refused.
inline constexpr int kDefaultNestingLimit = 128;

enum class ValueKind : uint8_t { kNull, kBoolean, kNumber, kString, kArray, kObject };

class PullReader {
 public:
  explicit PullReader(std::string_view text, int nesting_limit = kDefaultNestingLimit);
  PullReader(const PullReader&) = delete;
  PullReader& operator=(const PullReader&) = delete;

  // Kind of the value at the current place, without consuming it.
  Result<ValueKind, ReadError> peek();

  // Containers. begin_object() consumes "{"; each next_key() then gives the
  // next member's key (the reader is left at its value, which the caller must
  // read or skip) or nullopt once "}" is consumed. The key view stays valid
  // until the next next_key() call at any depth. Arrays work alike:
  // next_element() is true when the reader stands at another element and
  // false once "]" is consumed.
  Result<void, ReadError> begin_object();
  Result<std::optional<std::string_view>, ReadError> next_key();
  Result<void, ReadError> begin_array();
  Result<bool, ReadError> next_element();

  // Scalars. A value of another kind is consumed and reported as a type error.
  // The string view stays valid until the next string is read.
  Result<std::string_view, ReadError> read_string();
  Result<Number, ReadError> read_number();
  Result<bool, ReadError> read_bool();
  Result<void, ReadError> read_null();

  // Consumes the next value whatever it is, checking that it is well-formed.
  // Skipped containers take no nesting budget (skipping does not recurse).
  Result<void, ReadError> skip_value();

  // Consumes the next value and tells what it was in the wording of type errors
  // (string "abc", integer `5`, sequence...), for readers that found a value of
  // a kind they did not expect.
  Result<std::string, ReadError> describe_value();
  // Consumes the next value and gives the type error "invalid type: <found>,
  // expected <expected>" (or the syntax error that stopped reading it).
  ReadError type_error(std::string_view expected);

  // Only whitespace may follow the top-level value.
  Result<void, ReadError> finish();

  // Byte offset of the next unread byte, and the line and column of an offset.
  size_t offset() const { return static_cast<size_t>(cur_ - begin_); }
  Position position_at(size_t offset) const;
  // An error located at the last consumed byte (where a value that turned out
  // wrong ended), or at the given offset.
  ReadError error(ErrorKind kind, std::string message) const;
  ReadError error_at(size_t offset, ErrorKind kind, std::string message) const;

  // Nesting levels still available before the next container is refused.
  int remaining_depth() const { return remaining_depth_; }

 private:
  void skip_whitespace();
  ReadError end_of_input(std::string_view what) const;
  Result<void, ReadError> open_container(char open);
  template <bool kDecode>
  Result<std::string_view, ReadError> scan_string(std::string& buffer);
  Result<void, ReadError> scan_escape(std::string* out);
  template <bool kConvert>
  Result<Number, ReadError> scan_number();
  Result<bool, ReadError> scan_literal();
  Result<void, ReadError> scan_key_and_colon();

  const char* begin_;
  const char* cur_;
  const char* end_;
  int remaining_depth_;
  bool after_open_ = false;  // the last call opened a container
  std::string key_buffer_;
  std::string value_buffer_;
  std::vector<uint64_t> skip_stack_;  // one bit per skipped level: 1 object, 0 array

  // Line counting resumes from the last position asked for, so that readers
  // asking for positions as they go stay linear.
  mutable size_t line_cache_offset_ = 0;
  mutable size_t line_cache_line_ = 1;
  mutable size_t line_cache_line_start_ = 0;
};

}  // namespace base::json
