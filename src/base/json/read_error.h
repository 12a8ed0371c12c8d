// The error of a JSON reader: what went wrong and, for text input, where.
//
// Shared by the pull reader (syntax, end of input, nesting, trailing content)
// and the record readers built on it (type, range, length, field and variant
// errors), so that every JSON input of the program reports failures the same
// way. The helpers below give the wording of the messages in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base::json {

enum class ErrorKind : uint8_t {
  kSyntax,
  kEndOfInput,
  kNesting,
  kTrailingContent,
  kType,
  kRange,
  kLength,
  kValue,
  kMissingField,
  kDuplicateField,
  kUnknownVariant,
};

// What stopped the reading of a text, finer than its kind, for readers that
// word syntax failures their own way (the message is the pull reader's).
enum class TextFault : uint8_t {
  kNone,  // not a failure of the text's syntax
  kExpectedValue,
  kKeyNotString,
  kExpectedColon,
  kExpectedCommaOrObjectEnd,
  kExpectedCommaOrListEnd,
  kTrailingComma,
  kInvalidLiteral,
  kControlCharacter,
  kInvalidUtf8,
  kInvalidEscape,
  kLoneSurrogate,
  kInvalidNumber,
  kLeadingZero,
  kNumberOutOfRange,
  kEndInValue,
  kEndInNumber,
  kEndInString,
  kEndInList,
  kEndInObject,
  kNesting,
  kTrailingContent,
};

// 1-based line and byte column in the text.
struct Position {
  size_t line = 1;
  size_t column = 1;
  bool operator==(const Position&) const = default;
};

struct ReadError {
  ErrorKind kind = ErrorKind::kSyntax;
  std::string message;
  std::optional<Position> position;  // text input only
  TextFault fault = TextFault::kNone;  // failures of the text's syntax

  // "message at line L column C" for text input, the message alone otherwise.
  std::string to_string() const;
};

// What a found value looks like in a message: string "abc", integer `5`,
// floating point `2.5`, boolean `true`, null, sequence, map. The command
// layer's argument errors use the same wording.
std::string describe_text(std::string_view text);
std::string describe_unsigned(uint64_t value);
std::string describe_signed(int64_t value);
std::string describe_float(double value);
std::string describe_boolean(bool value);
inline constexpr std::string_view kDescribeNull = "null";
inline constexpr std::string_view kDescribeList = "sequence";
inline constexpr std::string_view kDescribeObject = "map";

// What the readers name as expected for the plain kinds.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBoolean = "a boolean";
inline constexpr std::string_view kExpectNumber = "a number";
inline constexpr std::string_view kExpectNull = "null";
inline constexpr std::string_view kExpectList = "a sequence";
inline constexpr std::string_view kExpectObject = "a map";

// "invalid type: <found>, expected <expected>"
std::string type_error_message(std::string_view found, std::string_view expected);

}  // namespace base::json
