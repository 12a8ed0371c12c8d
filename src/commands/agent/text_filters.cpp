/*
 * Reduces text from the interface to a narrow ASCII set, either by refusing it (workspace keys,
 * UUIDs) or by dropping what does not fit (file names). The functions share no state, and the
 * ASCII tests ignore the locale.
 */
#include "commands/agent/text_filters.h"


namespace commands::agent {

namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool is_valid_workspace_key(std::string_view key) {
  if (key.empty() || key.size() > 64) return false;
  for (char c : key) {
    if (!is_alnum(c) && c != '-') return false;
  }
  return true;
}

std::string sanitize_file_name(std::string_view name) {
  // Bytes of multi-byte characters are never ASCII, so dropping them byte by byte
  // drops the whole character.
  std::string kept;
  for (char c : name) {
    if (is_alnum(c) || c == '-' || c == '.' || c == '_') kept.push_back(c);
  }
  return kept;
}

std::string attachment_name(std::string_view proposed) {
  auto name = sanitize_file_name(proposed);
  if (name.empty()) name = "file";
  if (name.size() <= kMaxAttachmentNameBytes) return name;
  auto dot = name.rfind('.');
  // An overlong name keeps its ending only when 1 to 16 bytes follow the last dot; a trailing dot
  // or a longer ending falls through to the plain cut.
  if (dot != std::string::npos) {
    auto extension_bytes = name.size() - dot - 1;
    if (extension_bytes >= 1 && extension_bytes <= kMaxKeptExtensionBytes) {
      // With "pdf" the stem is cut to 64 - 1 - 3 = 60 bytes and ".pdf" brings it back to 64.
      return name.substr(0, kMaxAttachmentNameBytes - 1 - extension_bytes) + name.substr(dot);
    }
  }
  return name.substr(0, kMaxAttachmentNameBytes);
}

bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

}  // namespace commands::agent
