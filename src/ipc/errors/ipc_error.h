// IpcError: the one JSON value that rejects a failed command call, and the
// conversions of each error form into it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "ipc/errors/command_error.h"
#include "ipc/errors/fetch_error.h"
#include "ipc/errors/store_error.h"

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
IpcError invoke_error_from_command_error(const commands::CommandError& error);
IpcError invoke_error_from_store_error(const store::StoreError& error);
IpcError invoke_error_from_fetch_error(const columnar::fetch::FetchError& error);

}  // namespace ipc
