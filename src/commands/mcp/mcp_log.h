// Log lines of the tool server, all under one target. Tokens are never logged.
#pragma once

#include <string_view>

namespace commands::mcp {

inline constexpr std::string_view kLogTarget = "vantrelo_desktop_lib::commands::mcp";

void log_info(std::string_view line);
void log_error(std::string_view line);

}  // namespace commands::mcp
