// The wording of the readers' error messages, kept in one place.
//
// Texts that come from the document itself (keys, variant names, refused
// values) are escaped before they go into a message, so that a downloaded
// document cannot put line breaks or terminal controls into a log line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace patent_document_model::reading {

// The text with backslashes and control characters (C0, DEL, C1, U+2028 and
// U+2029) written as escapes: \\, \n, \r, \t and \u{..} for the others.
std::string escape_control(std::string_view text);

// How a found value is named in "invalid type: {}, expected {}".
std::string describe_string(std::string_view text);  // string "a\"b"
std::string describe_unsigned(uint64_t value);       // integer `5`
std::string describe_signed(int64_t value);          // integer `-5`
std::string describe_float(double value);            // floating point `2.0`
std::string describe_bool(bool value);               // boolean `true`
inline constexpr std::string_view kDescribeNull = "null";
inline constexpr std::string_view kDescribeSequence = "sequence";
inline constexpr std::string_view kDescribeMap = "map";

// A list of accepted names: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(size_t length, std::string_view expected);
std::string unknown_field(std::string_view key, std::string_view expected_list);
std::string unknown_field_no_fields(std::string_view key);
std::string unknown_variant(std::string_view name, std::string_view expected_list);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);

// "struct Party with 22 elements" / "struct Page with 1 element".
std::string length_text(std::string_view record, size_t fields);
// "13 elements in sequence" / "1 element in sequence".
std::string elements_in_sequence(size_t count);

}  // namespace patent_document_model::reading
