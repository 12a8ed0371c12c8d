/*
 * Prepares the harness folder at start-up: it removes leftover partial entries, drops accounts
 * still marked pending, and builds the shared state from what remains. The two account steps both
 * work from accounts.json, so the pending ones must be cleared before load_accounts reads the
 * file. Failed removals and writes are logged, not returned, so start-up goes on.
 */
#include "commands/harness/startup.h"

#include <vector>

#include "commands/harness/harness_log.h"
#include "commands/harness/private_files.h"

namespace commands::harness {

namespace fs = std::filesystem;

namespace {

// Accepts ASCII letters and digits only: "a1B2" passes, while "", ".." and "a/b" don't. An id that
// passes can't lead the recursive removal out of the accounts folder.
bool is_plain_id(const std::string& id) {
  if (id.empty()) return false;
  for (char c : id) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

void clear_directory(const fs::path& root) {
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return;
  // Paths are collected first and removed afterwards, because what a directory_iterator shows of
  // entries deleted during the walk is unspecified.
  std::vector<fs::path> leftovers;
  for (const auto& entry : it) {
    // "x.part" has the extension; ".part" alone is a name without one.
    if (entry.path().filename().extension() == ".part") leftovers.push_back(entry.path());
  }
  for (const auto& path : leftovers) {
    if (auto failed = remove_tree(path)) {
      harness_log().warn("[harness] could not clear {} err={}", path.string(), failed.message());
    }
  }
}

void clear_pending_accounts(const fs::path& root) {
  auto text = read_whole_file(accounts_file(root));
  if (!text.ok()) return;
  auto parsed = parse_accounts_registry(*text);
  // The file is left as it is here; load_accounts is the step that moves an unparsable one aside.
  if (!parsed.ok()) return;
  Registry registry = std::move(*parsed);
  std::vector<std::pair<HarnessKind, std::string>> removed;
  for (HarnessKind kind : kAllKinds) {
    auto& list = registry.of(kind);
    for (const auto& account : list) {
      if (account.pending) removed.emplace_back(kind, account.id);
    }
    std::erase_if(list, [](const Account& account) { return account.pending; });
  }
  // Without pending accounts the file isn't rewritten.
  if (removed.empty()) return;
  // The registry is replaced before any folder goes. If the write fails, the folders stay and
  // still match the accounts listed; an interruption afterwards leaves at most a folder without an
  // account.
  auto replaced = replace_file_durably(accounts_temp_file(root), accounts_file(root), write_registry_json(registry));
  if (!replaced.ok()) {
    harness_log().warn("[harness] could not clear pending accounts err={}", replaced.error().message);
    return;
  }
  for (const auto& [kind, id] : removed) {
    harness_log().info("[harness] cleared pending account kind={} id={}", kind_display(kind), id);
    // The folder comes from the id alone, and only a plain id names one.
    if (!is_plain_id(id)) continue;
    auto folder = accounts_kind_dir(root, kind) / id;
    if (auto failed = remove_tree(folder)) {
      harness_log().warn("[harness] could not clear the account folder {} err={}", folder.string(), failed.message());
    }
  }
}

std::shared_ptr<HarnessState> load_accounts(const fs::path& root, boost::asio::io_context& io,
                                            std::shared_ptr<platform::ProcessGroups> groups) {
  // Stays empty when there is no file to read, as on a first start.
  Registry registry;
  auto file = accounts_file(root);
  if (auto text = read_whole_file(file); text.ok()) {
    auto parsed = parse_accounts_registry(*text);
    if (parsed.ok()) {
      registry = std::move(*parsed);
    } else {
      auto aside = root / "accounts.json.unreadable";
      std::error_code ec;
      fs::rename(file, aside, ec);
      harness_log().warn("[harness] accounts.json was unreadable, kept as {} err={}", aside.string(),
                         parsed.error().to_string());
    }
  }
  return std::make_shared<HarnessState>(root, io, std::move(groups), std::move(registry));
}

}  // namespace commands::harness
