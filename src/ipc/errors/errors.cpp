// Display texts of the command error forms and their JSON values.
#include "ipc/errors/ipc_error.h"

namespace store {

std::string display_store_error(const StoreError& error) {
  switch (error.kind) {
    case StoreError::Kind::Io: return "io: " + error.message;
    case StoreError::Kind::Sqlite: return "sqlite: " + error.message;
    case StoreError::Kind::Lock: return "store connection lock poisoned";
  }
  return {};
}

}  // namespace store

namespace commands {

std::string display_command_error(const CommandError& error) {
  using K = CommandError::Kind;
  switch (error.kind) {
    case K::CredentialStore:
    case K::Framework:
    case K::Io:
    case K::Updater: return error.detail;
    case K::SecretKeyNotAllowed: return "secret key not allowed: " + error.detail;
    case K::UnusableSavePath: return "save dialog returned an unusable path";
    case K::SaveTaskFailed: return "save task failed";
    case K::RawBodyRequired: return "save stream expects a raw body";
    case K::NoSaveStream: return "no save stream is open";
    case K::SaveStreamBusy: return "another save stream is already open";
    case K::NoPendingUpdate: return "no update is ready to install";
  }
  return {};
}

}  // namespace commands

namespace columnar::fetch {

std::string display_fetch_error(const FetchError& error) {
  using K = FetchError::Kind;
  switch (error.kind) {
    case K::Empty: return "column is empty";
    case K::UrlExpired: return "presigned url expired";
    case K::Offline: return "offline and no cached bytes for " + error.text;
    case K::Io: return "io: " + error.text;
    case K::Http: return "http " + std::to_string(error.status) + ": " + error.text;
  }
  return {};
}

}  // namespace columnar::fetch

namespace ipc {

// Lenient: an error's text comes from the failing layer (a system message, a file name)
// and may hold bytes that are not UTF-8; the caller still gets that text, with
// replacement characters, rather than no answer at all.
std::string IpcError::dump() const {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

IpcError invoke_error_from_string(std::string text) { return {nlohmann::ordered_json(std::move(text))}; }

IpcError invoke_error_from_command_error(const commands::CommandError& error) {
  return invoke_error_from_string(commands::display_command_error(error));
}

IpcError invoke_error_from_store_error(const store::StoreError& error) {
  nlohmann::ordered_json v = nlohmann::ordered_json::object();
  switch (error.kind) {
    case store::StoreError::Kind::Io: v["kind"] = "io"; v["message"] = error.message; break;
    case store::StoreError::Kind::Sqlite: v["kind"] = "sqlite"; v["message"] = error.message; break;
    case store::StoreError::Kind::Lock: v["kind"] = "lock"; break;
  }
  return {std::move(v)};
}

IpcError invoke_error_from_fetch_error(const columnar::fetch::FetchError& error) {
  using K = columnar::fetch::FetchError::Kind;
  nlohmann::ordered_json v = nlohmann::ordered_json::object();
  switch (error.kind) {
    case K::Empty: v["kind"] = "empty"; break;
    case K::UrlExpired: v["kind"] = "urlExpired"; break;
    case K::Offline: v["kind"] = "offline"; v["attribute"] = error.text; break;
    case K::Io: v["kind"] = "io"; v["message"] = error.text; break;
    case K::Http: v["kind"] = "http"; v["status"] = error.status; v["message"] = error.text; break;
  }
  return {std::move(v)};
}

}  // namespace ipc
