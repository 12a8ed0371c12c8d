// A column cache error as the interface receives it: an object whose "kind" comes
// first ("empty", "urlExpired", "offline", "io", "http"; an export's store failures
// "sqlite" and "lock" as the store's commands give them).
#pragma once

#include "columnar/columnar_error.h"
#include "ipc/errors/ipc_error.h"

namespace columnar::commands {

ipc::IpcError to_ipc_error(const ColumnarError& error);

}  // namespace columnar::commands
