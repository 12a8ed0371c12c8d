/*
 * Words a JSON value that does not fit an argument as the text of the error. The value is first
 * described by its stored JSON type, and the two reason functions set that description between a
 * fixed prefix and the caller's wording of what was expected. Nothing is kept between calls, and
 * the value is only read.
 */
#include "ipc/json_reasons.h"

#include <nlohmann/json.hpp>

namespace ipc {

// Scalars are shown with their content, containers by type alone, so a large array or object never
// swells the message.
std::string describe_json_value(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::null: return "null";
    case nlohmann::ordered_json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::ordered_json::value_t::number_unsigned:
    // The library stores a parsed 5 as unsigned and -5 as signed; both read as integers here,
    // while 5.0 goes to the float case.
    case nlohmann::ordered_json::value_t::number_integer: return "integer `" + value.dump() + "`";
    case nlohmann::ordered_json::value_t::number_float: return "floating point `" + value.dump() + "`";
    // dump() supplies the quotes and escapes. The replace handler matters because the default one
    // throws on bytes that are not UTF-8, and describing an error must not raise another.
    case nlohmann::ordered_json::value_t::string: return "string " + value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    case nlohmann::ordered_json::value_t::array: return "sequence";
    case nlohmann::ordered_json::value_t::object: return "map";
    // Only a byte list of a command body is binary: a sequence for its sender.
    case nlohmann::ordered_json::value_t::binary: return "sequence";
    case nlohmann::ordered_json::value_t::discarded: return "value";
  }
  // Each case above returns; this gives the function a result for a type value outside the
  // enumerators.
  return "value";
}

std::string invalid_type_reason(const nlohmann::ordered_json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value_reason(const nlohmann::ordered_json& found, std::string_view expected) {
  return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

}  // namespace ipc
