// Attachment file names of the archive export.
#include "store/bundle/attachment_names.h"

#include <fmt/format.h>

#include "base/text/utf8.h"
#include "store/localdb/text/unicode_text.h"

namespace store::bundle {
namespace {

struct MimeExtension {
  std::string_view mime, extension;
};
constexpr MimeExtension kMimeExtensions[] = {
    {"image/png", ".png"},         {"image/gif", ".gif"},         {"image/jpeg", ".jpg"},
    {"image/webp", ".webp"},       {"application/pdf", ".pdf"},   {"application/json", ".json"},
};

// A text a zip entry name can hold: invalid UTF-8 is replaced (a reader would take
// the name as code page 437 and miss it) and NUL bytes become "_".
std::string zip_safe(std::string_view text) {
  std::string out = base::text::is_valid_utf8(text) ? std::string(text) : base::text::lossy_utf8(text);
  for (char& c : out) {
    if (c == '\0') c = '_';
  }
  return out;
}

// The name made one file name: separators become "_", then leading dots go, then the
// white space at both ends.
std::string flattened(std::string_view base) {
  std::string out = zip_safe(base);
  for (char& c : out) {
    if (c == '/' || c == '\\') c = '_';
  }
  out.erase(0, out.find_first_not_of('.') == std::string::npos ? out.size() : out.find_first_not_of('.'));
  return localdb::trim_white_space(out);
}

// The first `limit` bytes of a UTF-8 text, never ending inside a character.
std::string cut_to(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Stem and extension within the name bound; an extension that would take most of it
// counts as part of the stem.
void bound_length(std::string& stem, std::string& extension) {
  constexpr std::size_t kMaxExtensionBytes = kMaxAttachmentNameBytes / 4;
  if (stem.size() + extension.size() <= kMaxAttachmentNameBytes) return;
  if (extension.size() > kMaxExtensionBytes) {
    stem = cut_to(stem + extension, kMaxAttachmentNameBytes);
    extension.clear();
    return;
  }
  stem = cut_to(std::move(stem), kMaxAttachmentNameBytes - extension.size());
}

}  // namespace

std::string name_libzip_reads(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\0') c = ' ';
  }
  return out;
}

std::string name_a_zip_holds(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  return std::string(name.substr(0, name.size() % (kMaxZipNameBytes + 1)));
}

std::string_view extension_for_mime(std::string_view mime) {
  for (const auto& entry : kMimeExtensions) {
    if (entry.mime == mime) return entry.extension;
  }
  return {};
}

std::string AttachmentNamer::name_for(std::string_view stored_name, std::string_view key, std::string_view mime) {
  std::string base = flattened(stored_name.empty() ? key : stored_name);
  std::string stem, extension;
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    stem = base.substr(0, dot);
    extension = base.substr(dot);
  } else {
    stem = base;
    extension = extension_for_mime(mime);
  }
  if (stem.empty()) stem = zip_safe(key);
  bound_length(stem, extension);
  // "files/" alone would read back as a folder, and its bytes be lost.
  if (stem.empty() && extension.empty()) stem = "_";
  std::string plain = stem + extension;
  std::string candidate = plain;
  if (given_.count(candidate)) {
    // The names only grow, so every counter tried before for this name is still
    // taken: starting past it gives the same name as counting from 2, without the
    // quadratic walk over many rows of one name.
    int& counter = next_counter_.try_emplace(plain, 2).first->second;
    do {
      // The stem makes room for the counter, so that the name stays within the bound.
      const std::string suffix = fmt::format("-{}", counter++);
      const std::size_t room = kMaxAttachmentNameBytes - std::min(kMaxAttachmentNameBytes, suffix.size() + extension.size());
      candidate = cut_to(stem, room) + suffix + extension;
    } while (given_.count(candidate));
  }
  given_.insert(candidate);
  return candidate;
}

}  // namespace store::bundle
