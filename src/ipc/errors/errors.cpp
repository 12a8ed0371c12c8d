// The JSON value of a rejected command call.
#include "ipc/errors/ipc_error.h"

namespace ipc {

// Lenient: an error's text comes from the failing layer (a system message, a file name)
// and may hold bytes that are not UTF-8; the caller still gets that text, with
// replacement characters, rather than no answer at all.
std::string IpcError::dump() const {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

IpcError invoke_error_from_string(std::string text) { return {nlohmann::ordered_json(std::move(text))}; }

IpcError invoke_error_of_kind(std::string_view kind, nlohmann::ordered_json members) {
  nlohmann::ordered_json v = nlohmann::ordered_json::object();
  v["kind"] = std::string(kind);
  for (auto it = members.begin(); it != members.end(); ++it) v[it.key()] = std::move(it.value());
  return {std::move(v)};
}

}  // namespace ipc
