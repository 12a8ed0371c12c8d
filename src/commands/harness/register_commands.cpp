// Command table entries of the harness commands. Asynchronous bodies read their
// arguments in table order, then run as coroutines on the runtime.
#include "commands/harness/register_commands.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>

#include "commands/agent_runs/agent_sessions.h"
#include "commands/harness/account_commands.h"
#include "commands/harness/command_task.h"
#include "commands/harness/detect_harness.h"
#include "commands/harness/harness_kind.h"
#include "commands/harness/install_harness.h"
#include "commands/harness/private_files.h"
#include "commands/harness/remove_harness.h"
#include "commands/harness/sign_in.h"
#include "commands/harness/startup.h"
#include "framework/core/channel.h"
#include "platform/processes/process_groups.h"

namespace commands::harness {

namespace {

using nlohmann::ordered_json;
namespace asio = boost::asio;

// Uses up the resolver, so the caller must return at once and not answer a second time.
void reject(framework::InvokeResolver& resolver, const ipc::IpcError& error) { std::move(resolver).reject(error.dump()); }

// Turns a plain error text into the error form of the command table, for the bodies that return
// their result directly.
ipc::CommandResult text_result(base::Result<ordered_json, std::string> result) {
  if (!result.ok()) return base::Err(ipc::invoke_error_from_string(std::move(result).error()));
  return ipc::CommandOutput(std::move(*result));
}

// Unit results answer null.
CommandOutcome unit(const base::Result<void, std::string>& result) {
  if (!result.ok()) return base::Err(result.error());
  return ordered_json(nullptr);
}

// For a void body with a variable named resolver in scope: a bad argument rejects the call and
// leaves the body, and otherwise a local named decl holds the value. READ_ARG(kind, ...) declares
// both kind_read and kind. It expands to several statements, so it can't stand as the single
// statement of an if.
#define READ_ARG(decl, expr)                       \
  auto decl##_read = (expr);                                           \
  if (!decl##_read.ok()) return reject(resolver, decl##_read.error()); \
  auto decl = std::move(*decl##_read)

void detect_body(ipc::Call& call, framework::InvokeResolver resolver) {
  READ_ARG(kind, kind_arg(call));
  READ_ARG(account, call.optional_string_arg("account"));
  READ_ARG(fresh, call.optional_bool_arg("fresh"));
  auto state = call.app().state_ptr<HarnessState>();
  // The lambda copies the state pointer and the arguments and leaves call out, because the
  // coroutine may still be running after this function has returned. A lambda coroutine reads its
  // captures from the lambda object, so that object has to live until the coroutine ends.
  answer_with(state->io(), std::move(resolver), [=]() -> asio::awaitable<CommandOutcome> {
    // A missing "fresh" argument counts as false.
    auto status = co_await detect_harness(state, kind, account, fresh.value_or(false));
    if (!status.ok()) co_return base::Err(status.error());
    co_return harness_status_json(*status);
  });
}

void install_body(ipc::Call& call, framework::InvokeResolver resolver) {
  READ_ARG(kind, kind_arg(call));
  READ_ARG(channel, call.channel_arg("onEvent"));
  auto state = call.app().state_ptr<HarnessState>();
  auto& runtime = call.app().runtime();
  // runtime is a reference, and a plain [=] would try to copy the object behind it; capturing it
  // by reference means that the runtime must outlive the coroutine.
  answer_with(state->io(), std::move(resolver), [=, &runtime]() -> asio::awaitable<CommandOutcome> {
    // A channel whose page has gone only loses the events. The sink is named: g++ 12
    // destroys a temporary of a co_await expression twice.
    ProgressSink sink = [channel](const ordered_json& e) { (void)channel.send(e); };
    auto path = co_await install_harness(state, runtime, kind, std::move(sink));
    if (!path.ok()) co_return base::Err(path.error());
    co_return ordered_json(*path);
  });
}

void remove_body(ipc::Call& call, framework::InvokeResolver resolver) {
  READ_ARG(kind, kind_arg(call));
  auto state = call.app().state_ptr<HarnessState>();
  // The removal is given the agent sessions besides the harness state, as is the removal of an
  // account below.
  auto agents = call.app().state_ptr<agent_runs::AgentSessions>();
  auto& runtime = call.app().runtime();
  answer_with(state->io(), std::move(resolver), [=, &runtime]() -> asio::awaitable<CommandOutcome> {
    co_return unit(co_await remove_harness(state, agents, runtime, kind));
  });
}

void start_login_body(ipc::Call& call, framework::InvokeResolver resolver) {
  READ_ARG(kind, kind_arg(call));
  READ_ARG(account, call.optional_string_arg("account"));
  READ_ARG(channel, call.channel_arg("onEvent"));
  auto state = call.app().state_ptr<HarnessState>();
  answer_with(state->io(), std::move(resolver), [=]() -> asio::awaitable<CommandOutcome> {
    // Hands back the result of send, which the installation's sink drops, so the sign-in can see
    // whether an event went out. It is a named variable for the same reason as the sink there.
    EventSink sink = [channel](const ordered_json& e) { return channel.send(e); };
    co_return unit(co_await start_harness_login(state, kind, account, std::move(sink)));
  });
}

void logout_body(ipc::Call& call, framework::InvokeResolver resolver) {
  READ_ARG(kind, kind_arg(call));
  READ_ARG(account, call.optional_string_arg("account"));
  auto state = call.app().state_ptr<HarnessState>();
  answer_with(state->io(), std::move(resolver), [=]() -> asio::awaitable<CommandOutcome> {
    co_return unit(co_await logout_harness(state, kind, account));
  });
}

void remove_account_body(ipc::Call& call, framework::InvokeResolver resolver) {
  READ_ARG(kind, kind_arg(call));
  // The account is required here, whereas sign-in and sign-out also accept a call without one.
  READ_ARG(account, call.string_arg("account"));
  auto state = call.app().state_ptr<HarnessState>();
  auto agents = call.app().state_ptr<agent_runs::AgentSessions>();
  answer_with(state->io(), std::move(resolver), [=]() -> asio::awaitable<CommandOutcome> {
    co_return unit(co_await remove_harness_account(state, agents, kind, account));
  });
}

#undef READ_ARG

// Returns its result directly instead of through a resolver: TRY_ASSIGN leaves the function with
// the error of the first bad argument, and the outcome of the submission passes through unit and
// text_result.
ipc::CommandResult submit_code_body(ipc::Call& call) {
  TRY_ASSIGN(auto kind, kind_arg(call));
  TRY_ASSIGN(auto account, call.optional_string_arg("account"));
  TRY_ASSIGN(auto code, call.string_arg("code"));
  return text_result(unit(submit_harness_login_code(call.state<HarnessState>(), kind, account, code)));
}

// Answers null whether or not a sign-in was running; only a bad argument makes it fail.
ipc::CommandResult cancel_login_body(ipc::Call& call) {
  TRY_ASSIGN(auto kind, kind_arg(call));
  TRY_ASSIGN(auto account, call.optional_string_arg("account"));
  cancel_harness_login(call.state<HarnessState>(), kind, account);
  return ipc::CommandOutput(ordered_json(nullptr));
}

ipc::CommandResult list_accounts_body(ipc::Call& call) {
  TRY_ASSIGN(auto kind, kind_arg(call));
  // Starts as an array, so that no accounts gives [] and not null.
  auto list = ordered_json::array();
  for (const auto& account : list_harness_accounts(call.state<HarnessState>(), kind)) list.push_back(account_json(account));
  return ipc::CommandOutput(std::move(list));
}

ipc::CommandResult add_account_body(ipc::Call& call) {
  TRY_ASSIGN(auto kind, kind_arg(call));
  TRY_ASSIGN(auto label, call.optional_string_arg("label"));
  // The label may be missing and is passed on as an empty optional. The answer is the new account
  // itself, in the same JSON form as the list uses.
  auto added = add_harness_account(call.state<HarnessState>(), kind, std::move(label));
  if (!added.ok()) return base::Err(ipc::invoke_error_from_string(added.error()));
  return ipc::CommandOutput(account_json(*added));
}

ipc::CommandResult set_enabled_body(ipc::Call& call) {
  TRY_ASSIGN(auto kind, kind_arg(call));
  TRY_ASSIGN(auto account, call.string_arg("account"));
  // Read as a required flag, so a call without it fails and doesn't fall back to a default.
  TRY_ASSIGN(auto enabled, call.bool_arg("enabled"));
  return text_result(unit(set_harness_account_enabled(call.state<HarnessState>(), kind, account, enabled)));
}

}  // namespace

// Bodies that take a resolver and answer later go in through add_deferred, and those that return
// their result go in through add. The names are what callers use, so renaming one here breaks
// them.
void register_commands(ipc::CommandTable& table) {
  table.add_deferred("detect_harness", ipc::ExecMode::Async, detect_body);
  table.add_deferred("install_harness", ipc::ExecMode::Async, install_body);
  table.add_deferred("remove_harness", ipc::ExecMode::Async, remove_body);
  table.add_deferred("start_harness_login", ipc::ExecMode::Async, start_login_body);
  table.add("submit_harness_login_code", ipc::ExecMode::Sync, submit_code_body);
  table.add("cancel_harness_login", ipc::ExecMode::Sync, cancel_login_body);
  table.add_deferred("logout_harness", ipc::ExecMode::Async, logout_body);
  table.add("list_harness_accounts", ipc::ExecMode::Async, list_accounts_body);
  table.add("add_harness_account", ipc::ExecMode::Async, add_account_body);
  table.add_deferred("remove_harness_account", ipc::ExecMode::Async, remove_account_body);
  table.add("set_harness_account_enabled", ipc::ExecMode::Async, set_enabled_body);
}

// The order matters: the lock is tried first, its holder cleans up, and only then are the accounts
// loaded, so that loading sees the folder after the clean-up. Only a libsodium failure stops the
// start-up; without the folder or the lock it goes on and skips the clean-ups.
base::Result<void, std::string> register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs) {
  // sodium_init answers 1 when the library is already initialised, so only a negative value is a
  // failure.
  if (sodium_init() < 0) return base::Err(std::string("libsodium could not start"));
  auto root = dirs.local / "harness";
  platform::UniqueFd lock;
  if (create_private_dirs(root).ok()) {
    lock.reset(::open((root / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // LOCK_NB makes the call fail at once instead of waiting for another holder. Closing the
    // descriptor then lets lock.valid() below mean both opened and locked.
    if (lock.valid() && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) lock.reset();
  }
  if (lock.valid()) {
    clear_directory(root);
    clear_pending_accounts(root);
  }
  auto groups = app.state_ptr<platform::ProcessGroups>();
  auto state = load_accounts(root, app.runtime().io(), std::move(groups));
  // The lock lasts as long as its descriptor is open, so it moves into the state; left in the
  // local variable it would be released when this function returns.
  state->folder_lock = std::move(lock);
  app.manage(state);
  return base::Ok();
}

}  // namespace commands::harness
