// The script injected at document start into the main window's top frame only:
// window.__VANTRELO__ with invoke(cmd, args, options), channels and event listeners.
// Its invoke key stays inside the script's closure: only code running in the top
// frame can send commands that carry it.
#pragma once

#include <string>
#include <string_view>

namespace framework::gtk {

inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";
inline constexpr std::string_view kInvokeKeyHeader = "Vantrelo-Invoke-Key";
// Marks a JSON answer that is a list of byte numbers, which the bridge reads as it
// comes; its value is the number of bytes.
inline constexpr std::string_view kByteListHeader = "Vantrelo-Byte-List";

std::string bridge_script(std::string_view invoke_key);

}  // namespace framework::gtk
