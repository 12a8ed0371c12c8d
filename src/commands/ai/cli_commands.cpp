// The arguments are read in table order; a failure there, an unknown kind or an
// unknown account refuses the call. Once the run is under way every outcome goes out
// on the channel and the call answers null.
#include "commands/ai/cli_commands.h"

#include "commands/ai/cli_run.h"
#include "commands/ai/reject_call.h"
#include "commands/harness/command_task.h"
#include "framework/core/channel.h"
#include "ipc/errors/ipc_error.h"

namespace commands::ai {

namespace {

namespace asio = boost::asio;
using nlohmann::ordered_json;

// Turns a plain text into the serialized invoke error. The resolver is used up here, so a caller
// must return straight afterwards.
void reject_text(framework::InvokeResolver& resolver, const std::string& text) {
  std::move(resolver).reject(ipc::invoke_error_from_string(text).dump());
}

// Declares `decl` from a fallible read, or rejects the call and returns from the enclosing
// function. It needs a `resolver` in scope and expands to several statements, so it can't be the
// unbraced body of an if.
#define READ_ARG(decl, expr)                                           \
  auto decl##_read = (expr);                                           \
  if (!decl##_read.ok()) return reject(resolver, decl##_read.error()); \
  auto decl = std::move(*decl##_read)

// Validates first and starts work last: every refusal returns before a cancel signal is
// registered, so a refused call leaves no entry behind in AiState.
void spawn_ai_cli_body(ipc::Call& call, framework::InvokeResolver resolver) {
  READ_ARG(kind_text, call.string_arg("kind"));
  READ_ARG(account, call.optional_string_arg("account"));
  READ_ARG(args, call.string_list_arg("args"));
  READ_ARG(stdin_text, call.optional_string_arg("stdin"));
  READ_ARG(env, call.optional_string_map_arg("env"));
  READ_ARG(cancel_id, call.optional_string_arg("cancelId"));
  READ_ARG(channel, call.channel_arg("onEvent"));
  auto kind = parse_cli_kind(kind_text);
  if (!kind.ok()) return reject_text(resolver, kind.error());
  auto harness = call.app().state_ptr<harness::HarnessState>();
  auto folder = harness::account_dir(*harness, *kind, account);
  if (!folder.ok()) return reject_text(resolver, folder.error());
  auto ai = call.app().state_ptr<AiState>();

  CliRun run;
  run.kind = *kind;
  run.account_folder = std::move(*folder);
  run.args = std::move(args);
  run.stdin_text = std::move(stdin_text);
  run.env = std::move(env);
  // A run without an id of its own gets one, so that shutdown ends it too.
  const std::string cancel_key = cancel_id ? *cancel_id : ai->internal_cancel_id();
  // Registered before the coroutine is handed over, so a cancel that arrives before the run starts
  // finds this same signal. If the cancel came even earlier, it already created the entry, and the
  // run picks up the permit stored there.
  run.cancel = register_cancel(*ai, cancel_key);
  run.room = agent_runs::channel_room(channel);
  // `harness` is copied into the lambda and not moved, since harness->io() is an argument of the
  // same call and arguments are evaluated in no fixed order. The lambda is mutable because `run`
  // is moved out of it.
  harness::answer_with(harness->io(), std::move(resolver),
                       [harness, ai, run = std::move(run), cancel_key, channel]() mutable
                       -> asio::awaitable<harness::CommandOutcome> {
                         // The result of send is passed on: a false from a closed channel is how
                         // the run learns that nobody listens any more.
                         agent_runs::EventSink events = [channel](const ordered_json& e) { return channel.send(e); };
                         co_await run_ai_cli(harness, std::move(run), std::move(events));
                         // Done only after the run has ended, so that a cancel at any moment of it
                         // still finds the signal the run waits on.
                         unregister_cancel(*ai, cancel_key);
                         co_return ordered_json(nullptr);
                       });
}

// Answers directly, without a coroutine, because detection only looks up the managed program and
// starts no process.
void detect_ai_cli_body(ipc::Call& call, framework::InvokeResolver resolver) {
  READ_ARG(kind_text, call.string_arg("kind"));
  auto kind = parse_cli_kind(kind_text);
  if (!kind.ok()) return reject_text(resolver, kind.error());
  auto harness = call.app().state_ptr<harness::HarnessState>();
  std::move(resolver).resolve_json(detect_ai_cli(harness->root(), *kind));
}

#undef READ_ARG

}  // namespace

void register_cli_commands(ipc::CommandTable& table) {
  table.add_deferred("spawn_ai_cli", ipc::ExecMode::Async, spawn_ai_cli_body);
  table.add_deferred("detect_ai_cli", ipc::ExecMode::Async, detect_ai_cli_body);
}

}  // namespace commands::ai
