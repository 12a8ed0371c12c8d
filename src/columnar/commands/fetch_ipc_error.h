// A column cache error as the interface receives it: an object whose "kind" comes
// first ("empty", "urlExpired", "offline", "io", "http").
#pragma once

#include "columnar/fetch_error.h"
#include "ipc/errors/ipc_error.h"

namespace columnar::commands {

ipc::IpcError to_ipc_error(const FetchError& error);

}  // namespace columnar::commands
