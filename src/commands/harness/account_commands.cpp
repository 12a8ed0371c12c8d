/*
 * Adds, lists, switches and removes the accounts of each harness kind. Entries live in the
 * registry, which is read and changed only through HarnessState's callbacks; each account also has
 * its own folder under the state's root. Adding creates the folder before the entry, while
 * removing takes the entry out before it signs out and deletes the folder. Results found inside a
 * callback travel out through captured locals, which are checked after it returns.
 */
#include "commands/harness/account_commands.h"

#include <sodium.h>

#include <fmt/format.h>

#include "commands/harness/harness_child.h"
#include "commands/harness/harness_log.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/private_files.h"
#include "commands/harness/sign_in.h"
#include "platform/processes/run_captured.h"

namespace commands::harness {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kAccountIdLength = 8;
constexpr std::string_view kRunStillGoing = "A run is still going. Stop it before removing an account.";

}  // namespace

// Keeps the first 8 of 32 hex digits, which are the first four random bytes. The version and
// variant bits sit in bytes 6 and 8 and so don't appear in the id.
std::string new_account_id() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 32 digits and the terminating null.
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex, kAccountIdLength);
}

base::Result<Account, std::string> add_harness_account(HarnessState& state, HarnessKind kind,
                                                       std::optional<std::string> label) {
  Account added;
  std::optional<std::string> folder_error;
  auto written = state.change_accounts([&](Registry& registry) {
    auto& list = registry.of(kind);
    std::string id;
    do {
      // Eight digits can repeat, so ids are drawn until one is unused within this kind. Another
      // kind may hold the same id, as folders are separated by kind.
      id = new_account_id();
    } while (std::any_of(list.begin(), list.end(), [&](const Account& a) { return a.id == id; }));
    auto folder = accounts_kind_dir(state.root(), kind) / id;
    // A failure here returns before the list is touched, so no entry appears without its folder.
    if (auto created = create_private_dirs(folder); !created.ok()) {
      folder_error = fmt::format("could not create the account folder {}: {}", folder.string(), created.error());
      return false;
    }
    added = Account{id, folder.string(), label.value_or(""), false, true, std::nullopt, std::nullopt};
    list.push_back(added);
    return true;
  });
  // Checked first, because it names the folder and the cause.
  if (folder_error) return base::Err(*folder_error);
  if (!written.ok()) return base::Err(written.error());
  return added;
}

std::vector<Account> list_harness_accounts(HarnessState& state, HarnessKind kind) {
  return state.read_accounts([&](const Registry& registry) { return registry.of(kind); });
}

// An unknown id is an error here, unlike in remove_harness_account. A known one is stored again
// even when the switch already stands that way.
base::Result<void, std::string> set_harness_account_enabled(HarnessState& state, HarnessKind kind,
                                                            const std::string& id, bool enabled) {
  bool found = false;
  auto written = state.change_accounts([&](Registry& registry) {
    for (auto& account : registry.of(kind)) {
      if (account.id != id) continue;
      found = true;
      account.disabled = !enabled;
      return true;
    }
    return false;
  });
  if (!found) return base::Err(fmt::format("no {} account {}", kind_name(kind), id));
  return written;
}

// Parameters are taken by value because the coroutine still uses them after it suspends. Any agent
// run blocks the removal, whichever account it uses.
boost::asio::awaitable<base::Result<void, std::string>> remove_harness_account(
    std::shared_ptr<HarnessState> state, std::shared_ptr<agent_runs::AgentSessions> agents, HarnessKind kind,
    std::string id) {
  if (agents && agents->count() > 0) co_return base::Err(std::string(kRunStillGoing));
  // A sign-in still under way is cancelled before the entry and folder it belongs to go away.
  cancel_harness_login(*state, kind, id);
  std::optional<Account> removed;
  auto written = state->change_accounts([&](Registry& registry) {
    auto& list = registry.of(kind);
    auto it = std::find_if(list.begin(), list.end(), [&](const Account& a) { return a.id == id; });
    if (it == list.end()) return false;
    // Copied before the erase, since the folder's path is needed for the sign-out and the
    // deletion.
    removed = *it;
    list.erase(it);
    return true;
  });
  // An unknown id counts as already removed, so repeating the command succeeds.
  if (!removed) co_return base::Ok();
  // If the registry couldn't be written, the folder is left untouched.
  if (!written.ok()) co_return base::Err(written.error());
  state->forget_sign_in(account_key(kind, id));

  // Without a managed program the sign-out is skipped. Its result is ignored, so a failed sign-out
  // doesn't stop the removal.
  if (auto program = managed_binary(state->root(), kind)) {
    auto options =
        harness_child(kind, program->string(), logout_args(kind), ensure_cwd(state->root()), fs::path(removed->dir));
    // The folder goes next: a sign-out still running in it is killed first.
    (void)co_await platform::run_captured(std::move(options), state->groups());
  }
  // Only a folder the account commands made is deleted; a link there goes, not its target.
  if (is_account_folder_of(state->root(), kind, removed->dir)) {
    // The entry is already gone, so a folder that can't be deleted is only logged and the command
    // still succeeds.
    if (auto failed = remove_tree(removed->dir)) {
      harness_log().warn("[harness] could not clear the account folder {} err={}", removed->dir, failed.message());
    }
  }
  harness_log().info("[harness] removed account kind={} id={}", kind_display(kind), id);
  co_return base::Ok();
}

}  // namespace commands::harness
