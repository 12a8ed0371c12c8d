// Reads JSON text into a JSON value (nlohmann::ordered_json) through the strict
// pull reader, so whole documents get the same checks and error positions as
// the record readers.
//
// Numbers keep their kind: non-negative integers are unsigned, negative ones
// signed, everything else (fractions, exponents, -0, integers beyond 64 bits)
// a float. A key that repeats inside one object replaces the value read before
// it and keeps the place of its first occurrence.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/json/pull_reader.h"
#include "base/json/read_error.h"
#include "base/result.h"

namespace base::json {

// One whole document: only whitespace may follow the value.
Result<nlohmann::ordered_json, ReadError> read_json_value(std::string_view text);

// The value at the reader's current place, for readers that keep some values
// as generic JSON.
Result<void, ReadError> read_json_value(PullReader& reader, nlohmann::ordered_json& out);

// How a parsed value is named in type errors (the wording of read_error.h).
std::string describe_json(const nlohmann::ordered_json& value);

}  // namespace base::json
