/*
 * Keeps the shared tables of the harness commands in memory and the account list on disk in step
 * with them. Each table has its own mutex, taken inside the method and let go on return, so
 * callers combine methods without holding a table's lock between them. Account changes go through
 * change_accounts, which leads to write_accounts and a temporary file that replaces accounts.json.
 * account_dir and confirm_account build on these methods: the first checks a registry path before
 * creating the folder, the second stores what a sign-in revealed.
 */
#include "commands/harness/harness_state.h"

#include <fmt/format.h>

#include "commands/harness/harness_log.h"
#include "commands/harness/private_files.h"

namespace commands::harness {

namespace fs = std::filesystem;

AccountKey account_key(HarnessKind kind, const std::optional<std::string>& id) {
  return AccountKey{std::string(kind_name(kind)), id.value_or("")};
}

HarnessState::HarnessState(fs::path root, boost::asio::io_context& io, std::shared_ptr<platform::ProcessGroups> groups,
                           Registry registry)
    : root_(std::move(root)), io_(io), groups_(std::move(groups)), registry_(std::move(registry)) {}

// Creates the kind's lock on first use and keeps it in the map, so later callers for that kind get
// the same object. The mutex covers just this lookup; waiting on the returned lock happens outside
// it.
std::shared_ptr<AsyncLock> HarnessState::kind_lock(HarnessKind kind) {
  std::lock_guard lock(kind_locks_mutex_);
  auto& entry = kind_locks_[std::string(kind_name(kind))];
  if (!entry) entry = std::make_shared<AsyncLock>(io_);
  return entry;
}

// `change` runs with accounts_mutex_ held, and a std::mutex cannot be taken twice by one thread,
// so the callback must not call read_accounts or change_accounts. An answer of false skips the
// write and counts as success.
base::Result<void, std::string> HarnessState::change_accounts(const std::function<bool(Registry&)>& change) {
  std::lock_guard lock(accounts_mutex_);
  if (!change(registry_)) return base::Ok();
  return write_accounts(root_, registry_);
}

// Stores the new handle and returns the one it displaced, or null when the key had none, so the
// caller can still deal with an earlier sign-in.
std::shared_ptr<SignInHandle> HarnessState::put_login(const AccountKey& key, std::shared_ptr<SignInHandle> handle) {
  std::lock_guard lock(logins_mutex_);
  auto& slot = logins_[key];
  std::swap(slot, handle);
  return handle;
}

std::shared_ptr<SignInHandle> HarnessState::take_login(const AccountKey& key) {
  std::lock_guard lock(logins_mutex_);
  auto it = logins_.find(key);
  if (it == logins_.end()) return nullptr;
  // Moved out before the erase, which destroys the map entry and makes `it` invalid.
  auto handle = std::move(it->second);
  logins_.erase(it);
  return handle;
}

std::shared_ptr<SignInHandle> HarnessState::find_login(const AccountKey& key) {
  std::lock_guard lock(logins_mutex_);
  auto it = logins_.find(key);
  return it == logins_.end() ? nullptr : it->second;
}

std::vector<AccountKey> HarnessState::login_keys_of(HarnessKind kind) {
  std::lock_guard lock(logins_mutex_);
  std::vector<AccountKey> keys;
  for (const auto& [key, handle] : logins_) {
    if (key.kind == kind_name(kind)) keys.push_back(key);
  }
  return keys;
}

// The two optionals mean different things: an empty outer one says there is no fresh answer, while
// an empty inner one is a remembered answer that carries no identity.
std::optional<std::optional<AccountIdentity>> HarnessState::cached_sign_in(const AccountKey& key) {
  std::lock_guard lock(cache_mutex_);
  auto it = status_cache_.find(key);
  if (it == status_cache_.end()) return std::nullopt;
  // The cast drops fractions of a second: an age of 59.9 s becomes 59 and still counts, while 60.0
  // s does not.
  auto age = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - it->second.at);
  if (age >= kSignInCacheAge) return std::nullopt;
  return it->second.identity;
}

void HarnessState::remember_sign_in(const AccountKey& key, std::optional<AccountIdentity> identity) {
  std::lock_guard lock(cache_mutex_);
  status_cache_[key] = CachedSignIn{std::chrono::steady_clock::now(), std::move(identity)};
}

void HarnessState::forget_sign_in(const AccountKey& key) {
  std::lock_guard lock(cache_mutex_);
  status_cache_.erase(key);
}

void HarnessState::forget_sign_ins_of(HarnessKind kind) {
  std::lock_guard lock(cache_mutex_);
  std::erase_if(status_cache_, [&](const auto& entry) { return entry.first.kind == kind_name(kind); });
}

void HarnessState::backdate_sign_in(const AccountKey& key, std::chrono::steady_clock::duration by) {
  std::lock_guard lock(cache_mutex_);
  auto it = status_cache_.find(key);
  if (it != status_cache_.end()) it->second.at -= by;
}

fs::path accounts_file(const fs::path& root) { return root / "accounts.json"; }
fs::path accounts_temp_file(const fs::path& root) { return root / "accounts.json.part"; }
fs::path accounts_kind_dir(const fs::path& root, HarnessKind kind) { return root / "accounts" / kind_name(kind); }

base::Result<void, std::string> write_accounts(const fs::path& root, const Registry& registry) {
  std::string bytes = write_registry_json(registry);
  // The folder has to exist before the temporary file can be created in it.
  if (auto created = create_private_dirs(root); !created.ok()) {
    return base::Err(fmt::format("could not create {}: {}", root.string(), created.error()));
  }
  auto replaced = replace_file_durably(accounts_temp_file(root), accounts_file(root), bytes);
  if (!replaced.ok()) {
    if (replaced.error().step == ReplaceError::Step::kWrite) {
      return base::Err(fmt::format("could not write the account list: {}", replaced.error().message));
    }
    return base::Err(fmt::format("could not replace the account list: {}", replaced.error().message));
  }
  return base::Ok();
}

// Purely a comparison of path text, without touching the disk. With root "/h" and Claude,
// "/h/accounts/claude/a1" passes; "/h/accounts/claude/a1/b" fails because its parent is the
// account folder, and "/h/accounts/claude/a1/" fails because a trailing slash leaves no file name.
bool is_account_folder_of(const fs::path& root, HarnessKind kind, const std::string& dir) {
  fs::path path(dir);
  if (!path.has_filename()) return false;
  auto name = path.filename().string();
  if (name == "." || name == "..") return false;
  return path.parent_path() == accounts_kind_dir(root, kind);
}

base::Result<std::optional<fs::path>, std::string> account_dir(HarnessState& state, HarnessKind kind,
                                                               const std::optional<std::string>& id) {
  if (!id) return std::optional<fs::path>();
  // The folder name is copied out as a string, so the lock is free again before the folder is
  // checked and created on disk.
  auto dir = state.read_accounts([&](const Registry& registry) -> std::optional<std::string> {
    for (const auto& account : registry.of(kind)) {
      if (account.id == *id) return account.dir;
    }
    return std::nullopt;
  });
  if (!dir) return base::Err(fmt::format("no {} account {}", kind_name(kind), *id));
  if (!is_account_folder_of(state.root(), kind, *dir)) {
    return base::Err(fmt::format("the folder of {} account {} is outside the harness folder", kind_name(kind), *id));
  }
  fs::path folder(*dir);
  if (auto created = create_private_dirs(folder); !created.ok()) {
    return base::Err(fmt::format("could not open the account folder {}: {}", *dir, created.error()));
  }
  return std::optional<fs::path>(folder);
}

// Does nothing without an id or when the registry has no such account. A failed write is logged
// and not returned, so the caller carries on.
void confirm_account(HarnessState& state, HarnessKind kind, const std::optional<std::string>& id,
                     const std::optional<AccountIdentity>& identity) {
  if (!id) return;
  auto written = state.change_accounts([&](Registry& registry) {
    for (auto& account : registry.of(kind)) {
      if (account.id != *id) continue;
      // A known email or plan replaces the stored one; an unknown one keeps what is stored, so a
      // sparse identity erases nothing.
      auto email = identity && identity->email ? identity->email : account.email;
      auto plan = identity && identity->plan ? identity->plan : account.plan;
      // Confirming an account that is already confirmed with the same details leaves accounts.json
      // unwritten.
      if (!account.pending && email == account.email && plan == account.plan) return false;
      account.pending = false;
      account.email = std::move(email);
      account.plan = std::move(plan);
      return true;
    }
    return false;
  });
  if (!written.ok()) harness_log().warn("[harness] could not confirm account {} err={}", *id, written.error());
}

}  // namespace commands::harness
