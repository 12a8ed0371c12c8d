// Browsers left running by an earlier run of the program that was killed or crashed:
// each launch records its browser's process (id and start time) in the session's
// profile folder, and the next start ends every recorded browser that still runs
// before it deletes the profile folders under it.
#pragma once

#include <filesystem>
#include <string_view>

#include <sys/types.h>

namespace commands::browser {

inline constexpr std::string_view kBrowserRecordFile = "vantrelo-browser";

// Writes the record of `pid` into `profile`; a failure is ignored (the browser is then
// not found after a crash).
void record_browser(const std::filesystem::path& profile, pid_t pid);

// Ends the process group of every recorded browser below `profile_root` that is still
// the process recorded (its start time agrees, so a reused id is left alone), and any
// process that names one of those profile folders on its command line. Answers how
// many browsers were ended.
std::size_t end_stray_browsers(const std::filesystem::path& profile_root);

}  // namespace commands::browser
