// Files for the browse tool: a finished browser download read out of a session's
// download folder (and removed), and a plain GET of a web address.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace commands::browser {

// The largest download or fetched body handed to the interface.
inline constexpr std::uint64_t SIZE_CAP = 52'428'800;
inline constexpr long kFetchMaxRedirects = 10;
inline constexpr std::chrono::seconds kFetchTimeout{60};

// profile_root/session_id/downloads/guid, both names checked as path segments.
base::Result<std::vector<std::uint8_t>, std::string> read_download(const std::filesystem::path& profile_root,
                                                                  std::string_view session_id, std::string_view guid);

// A GET of an http or https address, the body whole; `browser_fetch_bytes` answers it as
// a byte list written out at the page's pace.
base::Result<std::vector<std::uint8_t>, std::string> fetch_bytes(std::string_view url);
// The same fetch with the JSON list of the body's bytes built in memory as they arrive:
// the answer form the command had before, kept for the fetch benchmark's comparison.
base::Result<std::string, std::string> fetch_bytes_json(std::string_view url);

}  // namespace commands::browser
