// The error of the secrets, save-stream, main-window and updater commands. It reaches
// the interface as a JSON string holding its display text.
#pragma once

#include <string>

#include "ipc/errors/ipc_error.h"

namespace commands {

struct CommandError {
  enum class Kind {
    CredentialStore,      // wraps the credential store's own text
    Framework,            // wraps the window framework's own text
    Io,                   // wraps an OS or file failure's text
    SecretKeyNotAllowed,  // detail = the refused key name
    UnusableSavePath,
    SaveTaskFailed,
    RawBodyRequired,
    NoSaveStream,
    SaveStreamBusy,
    Updater,  // wraps the updater's own text
    NoPendingUpdate,
  };
  Kind kind = Kind::Io;
  std::string detail;  // the wrapped text or the key name; empty for fixed texts

  static CommandError credential_store(std::string text) { return {Kind::CredentialStore, std::move(text)}; }
  static CommandError framework(std::string text) { return {Kind::Framework, std::move(text)}; }
  static CommandError io(std::string text) { return {Kind::Io, std::move(text)}; }
  static CommandError secret_key_not_allowed(std::string key) { return {Kind::SecretKeyNotAllowed, std::move(key)}; }
  static CommandError updater(std::string text) { return {Kind::Updater, std::move(text)}; }
  static CommandError of(Kind kind) { return {kind, {}}; }

  bool operator==(const CommandError&) const = default;
};

std::string display_command_error(const CommandError& error);
// The interface receives the display text as a JSON string.
ipc::IpcError to_ipc_error(const CommandError& error);

}  // namespace commands
