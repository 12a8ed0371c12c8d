// HarnessState: what the harness commands share: the harness folder, the accounts,
// the running sign-ins, the remembered sign-in answers and one lock per kind.
//
// Each table guards itself. The accounts lock is held only for in-memory work and
// the write of accounts.json that follows a change (so writes never overlap and the
// newest list is the one on disk), never while a harness program runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "base/result.h"
#include "commands/harness/accounts.h"
#include "commands/harness/async_lock.h"
#include "commands/harness/harness_kind.h"
#include "platform/processes/process_groups.h"
#include "platform/processes/unique_fd.h"

namespace commands::harness {

// Key of the sign-in and status tables: the kind's name and the account id ("" for
// no account).
struct AccountKey {
  std::string kind;
  std::string id;
  auto operator<=>(const AccountKey&) const = default;
};
AccountKey account_key(HarnessKind kind, const std::optional<std::string>& id);

struct SignInHandle;  // sign_in.h

struct CachedSignIn {
  std::chrono::steady_clock::time_point at;
  std::optional<AccountIdentity> identity;
};

// A signed-in answer is trusted for this long.
inline constexpr std::chrono::seconds kSignInCacheAge{60};

class HarnessState {
 public:
  HarnessState(std::filesystem::path root, boost::asio::io_context& io, std::shared_ptr<platform::ProcessGroups> groups,
               Registry registry);

  const std::filesystem::path& root() const { return root_; }
  boost::asio::io_context& io() { return io_; }
  const std::shared_ptr<platform::ProcessGroups>& groups() const { return groups_; }

  std::shared_ptr<AsyncLock> kind_lock(HarnessKind kind);

  // Reads the accounts under the lock.
  template <typename F>
  auto read_accounts(F&& f) {
    std::lock_guard lock(accounts_mutex_);
    return f(static_cast<const Registry&>(registry_));
  }
  // Changes the accounts under the lock; when `change` answers true the new list is
  // written to accounts.json before the lock is let go. The error is the write's.
  base::Result<void, std::string> change_accounts(const std::function<bool(Registry&)>& change);

  // Running sign-ins.
  std::shared_ptr<SignInHandle> put_login(const AccountKey& key, std::shared_ptr<SignInHandle> handle);
  std::shared_ptr<SignInHandle> take_login(const AccountKey& key);
  std::shared_ptr<SignInHandle> find_login(const AccountKey& key);
  std::vector<AccountKey> login_keys_of(HarnessKind kind);

  // Remembered signed-in answers: an entry counts while younger than kSignInCacheAge
  // in whole seconds.
  std::optional<std::optional<AccountIdentity>> cached_sign_in(const AccountKey& key);
  void remember_sign_in(const AccountKey& key, std::optional<AccountIdentity> identity);
  void forget_sign_in(const AccountKey& key);
  void forget_sign_ins_of(HarnessKind kind);
  // For tests: ages an entry.
  void backdate_sign_in(const AccountKey& key, std::chrono::steady_clock::duration by);

  // The lock on the harness folder's ".lock", held for the program's life when
  // start-up got it.
  platform::UniqueFd folder_lock;

 private:
  std::filesystem::path root_;
  boost::asio::io_context& io_;
  std::shared_ptr<platform::ProcessGroups> groups_;

  std::mutex kind_locks_mutex_;
  std::map<std::string, std::shared_ptr<AsyncLock>> kind_locks_;

  std::mutex accounts_mutex_;
  Registry registry_;

  std::mutex logins_mutex_;
  std::map<AccountKey, std::shared_ptr<SignInHandle>> logins_;

  std::mutex cache_mutex_;
  std::map<AccountKey, CachedSignIn> status_cache_;
};

// accounts.json and its temporary file.
std::filesystem::path accounts_file(const std::filesystem::path& root);
std::filesystem::path accounts_temp_file(const std::filesystem::path& root);
// root / "accounts" / kind name.
std::filesystem::path accounts_kind_dir(const std::filesystem::path& root, HarnessKind kind);

// Writes the list to accounts.json through its temporary file. The errors are the
// texts the commands report.
base::Result<void, std::string> write_accounts(const std::filesystem::path& root, const Registry& registry);

// Whether `dir` names, lexically, an account folder of the kind: the kind's accounts
// folder and one plain name, neither "." nor "..".
bool is_account_folder_of(const std::filesystem::path& root, HarnessKind kind, const std::string& dir);

// The account's folder, created when missing; none without an id. The folder the
// registry names is used only when it is one of the harness folder's account folders:
// accounts.json is a file on disk, and its `dir` must not point a harness program's
// home (its credentials and configuration) anywhere else.
base::Result<std::optional<std::filesystem::path>, std::string> account_dir(HarnessState& state, HarnessKind kind,
                                                                           const std::optional<std::string>& id);

// Marks the account signed in, taking over what the identity knows.
void confirm_account(HarnessState& state, HarnessKind kind, const std::optional<std::string>& id,
                     const std::optional<AccountIdentity>& identity);

}  // namespace commands::harness
