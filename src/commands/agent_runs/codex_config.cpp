/*
 * Finds the codex home folder, parses its config.toml and turns two of its settings into
 * command-line overrides. Failures come back as an empty optional, so callers cannot tell a
 * missing file from a malformed one.
 */
#include "commands/agent_runs/codex_config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "base/text/utf8.h"

namespace commands::agent_runs {

namespace {

// Keeps quotes, backslashes and line breaks out of the value, which is later placed between quotes
// without escaping.
bool is_store_name(std::string_view text) {
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> profile_dir() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // A user without an entry gives 0 with a null result, so both are checked. The entry's strings
  // live in the local buffer; the returned path holds its own copy.
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> codex_home(const std::optional<std::filesystem::path>& folder) {
  if (folder) return folder;
  auto profile = profile_dir();
  if (!profile) return std::nullopt;
  return *profile / ".codex";
}

std::optional<toml::table> read_codex_config(const std::filesystem::path& home) {
  auto path = home / "config.toml";
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  // A missing file sets the error, and the size is checked before the content is loaded into
  // memory.
  if (error || size > kMaxCodexConfigBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return std::nullopt;
  if (!base::text::is_valid_utf8(text)) return std::nullopt;
  try {
#if TOML_EXCEPTIONS
    return toml::parse(text);
#else
    auto parsed = toml::parse(text);
    if (!parsed) return std::nullopt;
    return std::move(parsed).table();
#endif
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<std::string> cli_config_overrides(const toml::table& config) {
  std::vector<std::string> args;
  // Only a real TOML string matches; other types add nothing. The value "file" yields the two
  // arguments -c and cli_auth_credentials_store="file".
  if (auto store = config["cli_auth_credentials_store"].value_exact<std::string>(); store && is_store_name(*store)) {
    args.push_back("-c");
    args.push_back(fmt::format("cli_auth_credentials_store=\"{}\"", *store));
  }
  // A missing features table gives an empty view, so the chained lookup needs no check of its own.
  // An explicit false is passed on too, as only absence skips it.
  if (auto secret = config["features"]["secret_auth_storage"].value_exact<bool>()) {
    args.push_back("-c");
    args.push_back(fmt::format("features.secret_auth_storage={}", *secret));
  }
  return args;
}

}  // namespace commands::agent_runs
