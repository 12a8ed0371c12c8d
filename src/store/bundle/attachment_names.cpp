// Attachment file names of the archive export.
#include "store/bundle/attachment_names.h"

#include <fmt/format.h>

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

// The name made one file name: separators become "_", then leading dots go, then the
// white space at both ends.
std::string flattened(std::string_view base) {
  std::string out(base);
  for (char& c : out) {
    if (c == '/' || c == '\\') c = '_';
  }
  out.erase(0, out.find_first_not_of('.') == std::string::npos ? out.size() : out.find_first_not_of('.'));
  return localdb::trim_white_space(out);
}

}  // namespace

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
  if (stem.empty()) stem = key;
  std::string plain = stem + extension;
  std::string candidate = plain;
  if (given_.count(candidate)) {
    // The names only grow, so every counter tried before for this name is still
    // taken: starting past it gives the same name as counting from 2, without the
    // quadratic walk over many rows of one name.
    int& counter = next_counter_.try_emplace(plain, 2).first->second;
    do {
      candidate = fmt::format("{}-{}{}", stem, counter++, extension);
    } while (given_.count(candidate));
  }
  given_.insert(candidate);
  return candidate;
}

}  // namespace store::bundle
