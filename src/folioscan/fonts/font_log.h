// Log targets of the font code: "folioscan::tounicode" and
// "folioscan::extractor::fonts" (names kept from before the font code had a
// namespace of its own), on stderr. Debug lines are formatted only when
// debug logging is on (FOLIOSCAN_LOG=debug); nothing logged changes a result.
#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <utility>

namespace folioscan::fonts::log {

spdlog::logger& tounicode();
spdlog::logger& extractor_fonts();

template <typename... Args>
void debug(spdlog::logger& l, spdlog::format_string_t<Args...> fmt, Args&&... args) {
  if (l.should_log(spdlog::level::debug)) l.debug(fmt, std::forward<Args>(args)...);
}

}  // namespace folioscan::fonts::log
