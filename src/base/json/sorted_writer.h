// The canonical text of a JSON value: compact, with the members of every object sorted
// by the bytes of their keys at every depth. Every store document is written this way.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "base/result.h"

namespace base::json {

// Fails on a string that is not valid UTF-8 (the writer's message) and on a value whose
// arrays and objects nest deeper than the command bodies may (base/json/command_body.h).
base::Result<std::string, std::string> to_sorted_string(const nlohmann::ordered_json& value);

}  // namespace base::json
