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
  return fmt::format("{:02x}{:02x}{:02x}{:02x}-{}", digest[0], digest[1], digest[2], digest[3],
                     attachment_name(proposed.value_or("file")));
}

base::Result<std::string, std::string> write_agent_attachment(const std::filesystem::path& sessions_dir,
                                                              std::string_view workspace, std::string_view body,
                                                              const std::optional<std::string>& proposed) {
  if (!is_valid_workspace_key(workspace)) return base::Err(fmt::format("invalid workspace key: {}", workspace));
  auto folder = sessions_dir / std::string(workspace) / "attachments";
  if (auto error = create_private_folders(folder)) {
    return base::Err(fmt::format("could not create attachments directory: {}", error.message()));
  }
  auto path = folder / stored_attachment_name(body, proposed);
  TRY_VOID(write_session_file(path, body));
  return base::text::lossy_utf8(path.string());
}

}  // namespace commands::agent
