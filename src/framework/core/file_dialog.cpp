// Picked-file paths and the scripted dialogs.
#include "framework/core/file_dialog.h"

namespace framework {
namespace {

constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kLocalhost = "localhost";
constexpr std::string_view kNotAPath = "URL is not a valid path";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded; a broken escape or an encoded NUL (which no path can hold)
// refuses the whole text.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must be present: "%4" ends too early, while "%41" gives 4 * 16 + 1 = 65, the
    // letter "A".
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') return std::nullopt;
    out.push_back(c);
    // Skips the two digits; the loop's own increment passes the "%".
    i += 2;
  }
  return out;
}

// Only `text` is lowered, so `prefix` must already be in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

}  // namespace

base::Result<std::string, std::string> path_from_picked(const PickedFile& picked) {
  // A path is taken as it is: "%20" in it is part of the file name, not an escape.
  if (picked.kind == PickedFile::Kind::Path) return picked.value;
  std::string_view uri = picked.value;
  if (!starts_with_ignoring_case(uri, kFileScheme)) return base::Err(std::string(kNotAPath));
  std::string_view rest = uri.substr(kFileScheme.size());
  // A query or fragment has no place in a file name.
  if (rest.find_first_of("?#") != std::string_view::npos) return base::Err(std::string(kNotAPath));
  std::string host;
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return base::Err(std::string(kNotAPath));
    host = std::string(rest.substr(0, slash));
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return base::Err(std::string(kNotAPath));
  // Decoding follows the split and the "?#" test, so "%3F" can stand for a question mark in a file
  // name.
  auto path = percent_decode(rest);
  if (!path) return base::Err(std::string(kNotAPath));
  // The size test turns the prefix test into an exact one: "localhost.example" is a share host,
  // not this machine.
  if (host.empty() || (host.size() == kLocalhost.size() && starts_with_ignoring_case(host, kLocalhost))) return *path;
  auto decoded_host = percent_decode(host);
  // A decoded "/" would move the boundary between host and path, so "srv%2Fa" is refused.
  if (!decoded_host || decoded_host->find('/') != std::string::npos) return base::Err(std::string(kNotAPath));
  return "//" + *decoded_host + *path;
}

DialogResult<std::optional<PickedFile>> ScriptedFileDialogs::pick_open_file(const OpenFileOptions& options) {
  // The lock covers the recorded options, which another thread may read through `last_open`;
  // `answer_` is const.
  std::lock_guard lock(mutex_);
  last_open_ = options;
  return answer_;
}

DialogResult<std::optional<PickedFile>> ScriptedFileDialogs::pick_save_file(const SaveFileOptions& options) {
  std::lock_guard lock(mutex_);
  last_save_ = options;
  return answer_;
}

std::optional<OpenFileOptions> ScriptedFileDialogs::last_open() const {
  // The caller gets a copy made under the lock, or none before the first open pick.
  std::lock_guard lock(mutex_);
  return last_open_;
}

std::optional<SaveFileOptions> ScriptedFileDialogs::last_save() const {
  std::lock_guard lock(mutex_);
  return last_save_;
}

}  // namespace framework
