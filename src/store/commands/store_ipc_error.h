// A store error as the interface receives it: {"kind":"io"|"sqlite","message":...} or
// {"kind":"lock"}.
#pragma once

#include "ipc/errors/ipc_error.h"
#include "store/common/store_error.h"

namespace store::commands {

ipc::IpcError to_ipc_error(const StoreError& error);

}  // namespace store::commands
