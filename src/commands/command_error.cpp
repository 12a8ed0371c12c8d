/*
 * Builds the text shown for a command error, either the wrapped detail or a fixed sentence, and
 * hands that text on as the IPC error.
 */
#include "commands/command_error.h"

namespace commands {

std::string display_command_error(const CommandError& error) {
  using K = CommandError::Kind;
  // No default case, so a compiler can warn when a new kind has no text here.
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
  // Reached only by a value outside the enum.
  return {};
}

ipc::IpcError to_ipc_error(const CommandError& error) { return ipc::invoke_error_from_string(display_command_error(error)); }

}  // namespace commands
