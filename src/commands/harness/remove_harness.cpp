/*
 * Deletes one kind's installed folder, after refusing while sessions are counted and ending the
 * sign-ins of that kind. The kind's lock is taken before the sign-ins are touched and stays held
 * across the deletion, which runs through run_blocking. The result is success or a message naming
 * the folder and the error.
 */
#include "commands/harness/remove_harness.h"

#include <fmt/format.h>

#include "commands/harness/command_task.h"
#include "commands/harness/harness_log.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/private_files.h"
#include "commands/harness/sign_in.h"

namespace commands::harness {

boost::asio::awaitable<base::Result<void, std::string>> remove_harness(std::shared_ptr<HarnessState> state,
                                                                     std::shared_ptr<agent_runs::AgentSessions> agents,
                                                                     framework::Runtime& runtime, HarnessKind kind) {
  if (agents && agents->count() > 0) co_return base::Err(std::string("A run is still going. Stop it before deleting."));
  auto guard = co_await state->kind_lock(kind)->lock();
  for (const auto& key : state->login_keys_of(kind)) stop_login(*state, key);
  state->forget_sign_ins_of(kind);

  auto folder = kind_folder(state->root(), kind);
  std::error_code exists_error;
  // symlink_status doesn't follow links, so a dangling link still counts as existing. The flag
  // only decides whether the removal is logged; a folder that wasn't there still gives success.
  bool existed = std::filesystem::symlink_status(folder, exists_error).type() != std::filesystem::file_type::not_found;
  // Named, not a temporary in the co_await: g++ 12 destroys such temporaries twice.
  auto remove = [folder] { return remove_tree(folder); };
  auto removed = co_await run_blocking(runtime, std::move(remove));
  // An empty result brings no error code of its own, so it is reported as io_error and not taken
  // for success.
  std::error_code failed = removed ? *removed : std::make_error_code(std::errc::io_error);
  if (failed) {
    harness_log().warn("[harness] remove failed kind={} err={}", kind_display(kind), failed.message());
    co_return base::Err(fmt::format("could not remove {}: {}", folder.string(), failed.message()));
  }
  if (existed) harness_log().info("[harness] removed kind={} path={}", kind_display(kind), folder.string());
  co_return base::Ok();
}

}  // namespace commands::harness
