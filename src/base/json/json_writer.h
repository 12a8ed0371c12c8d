// The JSON text the command layer answers with: compact (no whitespace), keys
// in the value's own order (ordered_json keeps the order they were set in),
// floats in the shortest form that reads back to the same double, and floats
// that are not finite written as null.
//
// nlohmann's own dump() is not used for results: its float printing is not
// always the shortest form, and it throws on texts that are not UTF-8 where
// the command layer needs an error value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace base::json {

// Fails only on a text that is not valid UTF-8, naming the byte.
Result<std::string, std::string> write_compact(const nlohmann::ordered_json& value);
Result<std::string, std::string> write_compact(const nlohmann::json& value);
// Appends to out (which keeps what it held before).
Result<void, std::string> write_compact_to(const nlohmann::ordered_json& value, std::string& out);

// One text as a quoted JSON string, escaped as the results write it. Fails on a text
// that is not valid UTF-8, naming the byte; out may then hold part of the text.
Result<void, std::string> append_json_string(std::string_view s, std::string& out);

// The length of a valid UTF-8 text once escaped as append_json_string writes it,
// without its quotes: what it will weigh in an event, found without writing it.
std::size_t json_escaped_size(std::string_view s);

// One double as it is written inside JSON: "null" when not finite; otherwise
// the shortest round-trip digits, "3.0" for a whole value, exponents as "1e16"
// and "1e-7" (plain digits from 1e-5 up to below 1e16).
void append_float(double value, std::string& out);

}  // namespace base::json
