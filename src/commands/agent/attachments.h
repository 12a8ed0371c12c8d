// write_agent_attachment: stores one attachment of a message in the attachments folder
// of a workspace's session folder, under a name that starts with its content hash.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace commands::agent {

// "{8 hex digits of SHA-256}-{cleaned name}".
std::string stored_attachment_name(std::string_view body, const std::optional<std::string>& proposed);

// The written file's path as text.
base::Result<std::string, std::string> write_agent_attachment(const std::filesystem::path& sessions_dir,
                                                              std::string_view workspace, std::string_view body,
                                                              const std::optional<std::string>& proposed);

}  // namespace commands::agent
