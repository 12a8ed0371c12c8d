// The clean-up of the sessions folder once per start: session folders unused for 30
// days go, and so do claude's transcript folders of session folders that are gone.
//
// A folder's use stamp is the modification time of its "last-used" (else the
// folder's own). A stamp in the future counts as recent: a clock set back must not
// delete every workspace with its attachments. Links are never followed.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace commands::agent {

inline constexpr std::chrono::seconds kMaxSessionAge{2'592'000};

struct CleanupCounts {
  std::size_t sessions = 0;
  std::size_t transcripts = 0;
};

// `now` is the clock reading the ages are measured against.
CleanupCounts gc_sessions_at_boot(const std::filesystem::path& sessions_dir,
                                  const std::optional<std::filesystem::path>& profile,
                                  std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Removes the "{slug of sessions_dir}-{uuid}" folders of `projects` whose session
// folder does not exist; the number removed.
std::size_t prune_transcripts(const std::filesystem::path& projects, const std::filesystem::path& sessions_dir);

}  // namespace commands::agent
