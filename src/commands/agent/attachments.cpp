/*
 * Stores an attachment at {workspace}/attachments/{name} below the sessions directory and answers
 * with its path as text. The workspace key is checked first because it becomes a part of that
 * path. Folders and file are then made relative to the sessions directory, which therefore has to
 * exist before them.
 */
#include "commands/agent/attachments.h"

#include <openssl/sha.h>

#include <fmt/format.h>

#include "base/text/utf8.h"
#include "commands/agent/session_files.h"
#include "commands/agent/text_filters.h"

namespace commands::agent {

std::string stored_attachment_name(std::string_view body, const std::optional<std::string>& proposed) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
  // The first four digest bytes make the eight hex digits: 0a 1b 2c 3d gives "0a1b2c3d-" before
  // the name. The same body and name lead to the same file again, while different bodies under one
  // name rarely meet.
  return fmt::format("{:02x}{:02x}{:02x}{:02x}-{}", digest[0], digest[1], digest[2], digest[3],
                     attachment_name(proposed.value_or("file")));
}

base::Result<std::string, std::string> write_agent_attachment(const std::filesystem::path& sessions_dir,
                                                              std::string_view workspace, std::string_view body,
                                                              const std::optional<std::string>& proposed) {
  if (!is_valid_workspace_key(workspace)) return base::Err(fmt::format("invalid workspace key: {}", workspace));
  if (auto error = create_private_folders(sessions_dir)) {
    return base::Err(fmt::format("could not create attachments directory: {}", error.message()));
  }
  const auto folder = std::filesystem::path(std::string(workspace)) / "attachments";
  if (auto made = create_folders_below(sessions_dir, folder); !made.ok()) {
    return base::Err(fmt::format("could not create attachments directory: {}", made.error()));
  }
  const auto relative = folder / stored_attachment_name(body, proposed);
  TRY_VOID(write_below(sessions_dir, relative, body));
  return base::text::lossy_utf8((sessions_dir / relative).string());
}

}  // namespace commands::agent
