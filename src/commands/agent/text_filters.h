// Filters for texts from the interface that become names below the sessions folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace commands::agent {

// 1 to 64 bytes of ASCII letters, digits and "-".
bool is_valid_workspace_key(std::string_view key);

// Keeps ASCII letters, digits, "-", "." and "_"; every other character is dropped.
std::string sanitize_file_name(std::string_view name);

// The cleaned name an attachment is stored under (after its hash prefix): "file" when
// nothing is left, at most kMaxAttachmentNameBytes, keeping a short extension.
inline constexpr std::size_t kMaxAttachmentNameBytes = 64;
inline constexpr std::size_t kMaxKeptExtensionBytes = 16;
std::string attachment_name(std::string_view proposed);

// 8-4-4-4-12 hexadecimal digits.
bool is_hyphenated_uuid(std::string_view text);

}  // namespace commands::agent
