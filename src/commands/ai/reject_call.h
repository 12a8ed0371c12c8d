// How the AI commands refuse a deferred call: the IPC error as the page reads it.
#pragma once

#include <utility>

#include "framework/core/invoke.h"
#include "ipc/errors/ipc_error.h"

namespace commands::ai {

inline void reject(framework::InvokeResolver& resolver, const ipc::IpcError& error) {
  std::move(resolver).reject(error.dump());
}

}  // namespace commands::ai
