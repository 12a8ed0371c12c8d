/*
 * Handles the interface's calls that start, feed and stop agent sessions and store attachments,
 * and sets up the session table they share. A start reads its arguments and reserves the id inside
 * the call, then posts the launch, whose outcome answers the call later through the resolver. The
 * other handlers finish inside the call and reach the same table. register_state puts that table
 * under the app's management, so it has to run before the calls arrive, and after the harness
 * state is registered if the clean-up is to run.
 */
#include "commands/agent/register_commands.h"

#include <fmt/format.h>

#include "commands/agent/agent_log.h"
#include "commands/agent/attachments.h"
#include "commands/agent/boot_cleanup.h"
#include "commands/agent/launch_session.h"
#include "commands/agent/stop_sessions.h"
#include "commands/agent/text_filters.h"
#include "commands/agent_runs/codex_config.h"
#include "commands/harness/command_task.h"
#include "framework/core/channel.h"
#include "ipc/errors/ipc_error.h"
#include "store/state/store_state.h"

namespace commands::agent {

namespace {

namespace asio = boost::asio;
using nlohmann::ordered_json;

ipc::CommandResult text_error(std::string text) { return base::Err(ipc::invoke_error_from_string(std::move(text))); }

// Header values the interface may send: visible ASCII, spaces and tabs.
std::optional<std::string> header_text(const ipc::Call& call, std::string_view name) {
  // A missing header and one with a forbidden character both give nullopt, so the caller can't
  // tell them apart.
  auto value = call.header(name);
  if (!value) return std::nullopt;
  for (char c : *value) {
    // Bytes past ASCII fail either way: 0xC3 is -61 where char is signed, below 0x20, and 195
    // where it is unsigned, above 0x7e.
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return std::nullopt;
  }
  return std::string(*value);
}

void start_agent_body(ipc::Call& call, framework::InvokeResolver resolver) {
  // Uses up the resolver, so each use must return at once, and none may follow the move into
  // answer_with.
  auto reject = [&](const ipc::IpcError& error) { std::move(resolver).reject(error.dump()); };
  auto raw = call.raw_arg("spawn");
  if (!raw.ok()) return reject(raw.error());
  if (!*raw) return reject(ipc::missing_key_error(call.item("spawn")));
  auto spawn = base::json::read_from_value<AgentSpawn>(**raw);
  if (!spawn.ok()) return reject(ipc::arg_error(call.item("spawn"), spawn.error().to_string()));
  auto channel = call.channel_arg("onEvent");
  if (!channel.ok()) return reject(channel.error());
  // Reserved here, on the dispatcher's call, before any work is posted: a stop_agent
  // dispatched right after this call must find the start.
  auto sessions = call.app().state_ptr<agent_runs::AgentSessions>();
  // From here an early end gives the id back: dropping the last pointer to the reservation
  // releases it unless keep() was called.
  auto reservation = reserve_session(sessions, spawn->session_id);
  if (!reservation.ok()) return std::move(resolver).reject_text(reservation.error());

  LaunchContext context;
  context.sessions = std::move(sessions);
  context.harness = call.app().state_ptr<harness::HarnessState>();
  context.media_folder = call.state<store::state::StoreState>().media_blob_dir();
  context.runtime = &call.app().runtime();
  // Read while `channel` still holds its value; the lambda below moves it away.
  context.room = agent_runs::channel_room(*channel);
  // The lambda copies `context` instead of moving it, because context.harness is read in the same
  // argument list and the order of evaluation is not fixed.
  harness::answer_with(context.harness->io(), std::move(resolver),
                       [context, reservation = std::move(*reservation), spawn = std::move(*spawn),
                        channel = std::move(*channel)]() mutable -> asio::awaitable<harness::CommandOutcome> {
                         EventSink events = [channel](const ordered_json& e) { return channel.send(e); };
                         auto started =
                             co_await launch_reserved_session(context, std::move(reservation), std::move(spawn),
                                                     std::move(events));
                         if (!started.ok()) co_return base::Err(started.error());
                         co_return spawn_result_json(*started);
                       });
}

ipc::CommandResult send_agent_line_body(ipc::Call& call) {
  TRY_ASSIGN(auto id, call.string_arg("sessionId"));
  TRY_ASSIGN(auto line, call.string_arg("line"));
  auto session = call.state<agent_runs::AgentSessions>().find(id);
  if (!session) return text_error(fmt::format("session {} is not running", id));
  // A session can still be in the table after forward_stdin gave up on a failed write, hence the
  // separate text. Success means queued only: forward_stdin adds the newline and writes later, and
  // reports a failure as an event.
  if (!session->input.push(std::move(line))) return text_error(fmt::format("session {} has stopped", id));
  return ipc::CommandOutput(ordered_json(nullptr));
}

ipc::CommandResult stop_agent_body(ipc::Call& call) {
  TRY_ASSIGN(auto id, call.string_arg("sessionId"));
  // An unknown id is only logged, so the caller gets null for it too.
  stop_agent(call.state<agent_runs::AgentSessions>(), id);
  return ipc::CommandOutput(ordered_json(nullptr));
}

ipc::CommandResult write_attachment_body(ipc::Call& call) {
  auto workspace = header_text(call, "workspace");
  if (!workspace) return text_error("missing workspace header");
  if (!is_valid_workspace_key(*workspace)) return text_error(fmt::format("invalid workspace key: {}", *workspace));
  // Unlike the workspace, the name is optional: nullopt is passed on and doesn't end the call.
  auto proposed = header_text(call, "file-name");
  const auto* body = call.raw_body();
  if (!body) return text_error("attachment bytes must arrive as a raw body");
  std::string_view bytes(reinterpret_cast<const char*>(body->data()), body->size());
  auto written =
      write_agent_attachment(call.state<agent_runs::AgentSessions>().sessions_dir(), *workspace, bytes, proposed);
  if (!written.ok()) return text_error(written.error());
  return ipc::CommandOutput(ordered_json(*written));
}

}  // namespace

void register_commands(ipc::CommandTable& table) {
  // Read and reserved inside the dispatcher's call (the launch itself runs on the
  // runtime), so that a stop_agent dispatched next always finds the start.
  table.add_deferred("start_agent", ipc::ExecMode::Sync, start_agent_body);
  table.add("send_agent_line", ipc::ExecMode::Sync, send_agent_line_body);
  table.add("stop_agent", ipc::ExecMode::Sync, stop_agent_body);
  table.add("write_agent_attachment", ipc::ExecMode::Sync, write_attachment_body);
}

void register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs) {
  auto sessions = agent_runs::new_session_table(dirs.local / "harness" / "sessions");
  app.manage(sessions);
  auto harness = app.state_ptr<harness::HarnessState>();
  // A second program beside the one holding the harness folder cleans nothing up.
  if (!harness || !harness->folder_lock.valid()) return;
  // Marked before the task is posted, so there is no moment when the clean-up is pending but
  // unmarked.
  sessions->begin_cleanup();
  app.runtime().spawn_blocking([sessions] {
    try {
      gc_sessions_at_boot(sessions->sessions_dir(), agent_runs::profile_dir());
    } catch (...) {
      // The clean-up never fails a start.
    }
    // Placed after the catch, so that a failed clean-up is also marked as ended.
    sessions->end_cleanup();
  });
}

void end_sessions(framework::AppHandle& app) {
  if (auto sessions = app.state_ptr<agent_runs::AgentSessions>()) kill_all_sessions(*sessions);
}

}  // namespace commands::agent
