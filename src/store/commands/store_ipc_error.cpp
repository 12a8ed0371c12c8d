/*
 * Maps a store error's kind to an ipc error; io and sqlite pass their message on, while lock sends
 * its kind alone.
 */
#include "store/commands/store_ipc_error.h"

namespace store::commands {

ipc::IpcError to_ipc_error(const StoreError& error) {
  switch (error.kind) {
    case StoreError::Kind::Io: return ipc::invoke_error_of_kind("io", {{"message", error.message}});
    case StoreError::Kind::Sqlite: return ipc::invoke_error_of_kind("sqlite", {{"message", error.message}});
    case StoreError::Kind::Lock: break;
  }
  return ipc::invoke_error_of_kind("lock");
}

}  // namespace store::commands
