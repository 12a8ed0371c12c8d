// IpcError: the one JSON value that rejects a failed command call. Each module that
// defines an error of its own converts it into this value beside it.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ipc {

// A JSON string (command errors, plain texts, argument errors) or an object with
// "kind" first (store and column-cache errors).
struct IpcError {
  nlohmann::ordered_json value;

  bool operator==(const IpcError& other) const { return value == other.value; }
  // The value as compact JSON text; bytes that are not UTF-8 become U+FFFD.
  std::string dump() const;
};

IpcError invoke_error_from_string(std::string text);
// {"kind": kind} followed by the members of `members` (an object) in their order.
IpcError invoke_error_of_kind(std::string_view kind,
                              nlohmann::ordered_json members = nlohmann::ordered_json::object());

}  // namespace ipc
