/*
 * Maps each cache error to the object the interface receives, with only the fields that its kind
 * uses.
 */
#include "columnar/commands/columnar_ipc_error.h"

namespace columnar::commands {

ipc::IpcError to_ipc_error(const ColumnarError& error) {
  using K = ColumnarError::Kind;
  switch (error.kind) {
    case K::Empty: return ipc::invoke_error_of_kind("empty");
    case K::UrlExpired: return ipc::invoke_error_of_kind("urlExpired");
    case K::Offline: return ipc::invoke_error_of_kind("offline", {{"attribute", error.text}});
    case K::Io: return ipc::invoke_error_of_kind("io", {{"message", error.text}});
    case K::Sqlite: return ipc::invoke_error_of_kind("sqlite", {{"message", error.text}});
    case K::Lock: return ipc::invoke_error_of_kind("lock");
    // Leaves the switch for the return below, so the function ends in a return on every path; a
    // value outside the enum would also go out as http.
    case K::Http: break;
  }
  return ipc::invoke_error_of_kind("http", {{"status", error.status}, {"message", error.text}});
}

}  // namespace columnar::commands
