/*
 * Removes session folders whose stamp is too old, then the transcript folders that no longer have
 * a session folder. The order matters: prune_transcripts asks whether the session folder exists,
 * so the transcripts of a folder removed a moment before go in the same run. A failure skips an
 * entry or ends one listing without reaching the caller, and the counts hold only removals that
 * ended without an error.
 */
#include "commands/agent/boot_cleanup.h"

#include <sys/stat.h>

#include "base/text/slugify.h"
#include "base/text/utf8.h"
#include "commands/agent/agent_log.h"
#include "commands/agent/text_filters.h"

namespace commands::agent {

namespace fs = std::filesystem;

namespace {

std::optional<std::chrono::system_clock::time_point> modified_at(const fs::path& path) {
  struct stat info {};
  // lstat reads the entry itself, so a link does not borrow the time of its target.
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec) +
                                               std::chrono::nanoseconds(info.st_mtim.tv_nsec));
}

bool is_stale(const fs::path& folder, std::chrono::system_clock::time_point now) {
  auto stamp = modified_at(folder / "last-used");
  if (!stamp) stamp = modified_at(folder);
  // Without a readable stamp the age is unknown, and the folder stays.
  if (!stamp) return false;
  // Strictly older: if now is day 40, a stamp of day 10 lies on the limit and stays, while one a
  // second earlier goes.
  return *stamp < now - kMaxSessionAge;
}

}  // namespace

std::size_t prune_transcripts(const fs::path& projects, const fs::path& sessions_dir) {
  const auto text = sessions_dir.string();
  if (!base::text::is_valid_utf8(text)) return 0;
  auto slug = base::text::slugify(text);
  // An empty slug would leave "-" as the prefix, which ties a folder to no particular sessions
  // directory.
  if (slug.empty()) return 0;
  auto prefix = slug + "-";
  std::error_code error;
  fs::directory_iterator it(projects, error);
  if (error) return 0;
  std::size_t removed = 0;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    auto name = base::text::lossy_utf8(it->path().filename().string());
    if (!name.starts_with(prefix)) continue;
    auto id = std::string_view(name).substr(prefix.size());
    // The whole rest must be a UUID, which spares folders of other directories whose slug merely
    // begins with this prefix.
    if (!is_hyphenated_uuid(id)) continue;
    std::error_code probe;
    if (fs::is_directory(sessions_dir / std::string(id), probe)) continue;
    std::error_code removal;
    // With an error code remove_all does not throw; it returns -1 as an unsigned value on failure.
    if (fs::remove_all(it->path(), removal) != static_cast<std::uintmax_t>(-1) && !removal) ++removed;
  }
  return removed;
}

CleanupCounts gc_sessions_at_boot(const fs::path& sessions_dir, const std::optional<fs::path>& profile,
                                  std::chrono::system_clock::time_point now) {
  CleanupCounts counts;
  std::error_code error;
  fs::directory_iterator it(sessions_dir, error);
  if (!error) {
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      std::error_code kind_error;
      // is_directory follows links, so the link test comes first; otherwise a link to a folder
      // would pass.
      if (it->is_symlink(kind_error) || !it->is_directory(kind_error)) continue;
      if (!is_stale(it->path(), now)) continue;
      std::error_code removal;
      fs::remove_all(it->path(), removal);
      if (!removal) ++counts.sessions;
    }
  }
  if (profile) counts.transcripts += prune_transcripts(*profile / ".claude" / "projects", sessions_dir);
  // Accounts lie beside the sessions directory, two levels deep:
  // accounts/{kind}/{account}/projects. If the folder is missing, the loop does not start.
  auto accounts = sessions_dir.parent_path() / "accounts";
  std::error_code kinds_error;
  for (fs::directory_iterator kinds(accounts, kinds_error); !kinds_error && kinds != fs::directory_iterator();
       kinds.increment(kinds_error)) {
    // A fresh error code for each kind, so an entry that cannot be listed, such as a plain file,
    // does not end the outer loop.
    std::error_code inner_error;
    for (fs::directory_iterator account(kinds->path(), inner_error);
         !inner_error && account != fs::directory_iterator(); account.increment(inner_error)) {
      counts.transcripts += prune_transcripts(account->path() / "projects", sessions_dir);
    }
  }
  if (counts.sessions > 0 || counts.transcripts > 0) {
    agent_log().info("[agent] session boot gc removed={} transcripts={}", counts.sessions, counts.transcripts);
  }
  return counts;
}

}  // namespace commands::agent
