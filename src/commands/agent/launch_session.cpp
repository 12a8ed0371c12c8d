/*
 * Starts one agent session. The id is reserved, folder and arguments are prepared through
 * run_blocking, the child is spawned and entered in the session table, and run_session takes over.
 * The reservation spans these steps: an early return drops it and frees the id, while keep()
 * leaves the id to whatever follows the start. A stop can arrive meanwhile, so it is looked for
 * after the preparation and again when the session is activated.
 */
#include "commands/agent/launch_session.h"

#include <boost/asio/strand.hpp>
#include <fmt/format.h>

#include "base/text/utf8.h"
#include "commands/agent/agent_log.h"
#include "commands/agent/command_lines.h"
#include "commands/agent/session_files.h"
#include "commands/agent/text_filters.h"
#include "commands/agent/path_text.h"
#include "commands/agent_runs/codex_secrets.h"
#include "commands/harness/command_task.h"
#include "commands/harness/harness_child.h"
#include "commands/harness/install_layout.h"

namespace commands::agent {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// What prepare hands back to the coroutine. skills_root is kept beside the options because the
// answer to the interface reports it too.
struct Prepared {
  fs::path folder;
  std::optional<fs::path> skills_root;
  platform::SpawnOptions options;
};

// Compares the paths as normalised text, so /h/x/../bin/c matches /h/bin/c; the disk is not read
// and links are not resolved. False when the kind has no managed binary.
bool is_installed_binary(const std::filesystem::path& root, const AgentSpawn& spawn) {
  auto installed = harness::managed_binary(root, spawn.kind);
  return installed && fs::path(spawn.binary).lexically_normal() == installed->lexically_normal();
}

// Steps that touch the disk: folders, stamp, skills, files of the argument vector.
base::Result<Prepared, std::string> prepare(const LaunchContext& context, const AgentSpawn& spawn) {
  // Workspace and session id both come from the interface, and the one chosen becomes a folder
  // name, so either has to pass the key check.
  const auto& key = spawn.workspace ? *spawn.workspace : spawn.session_id;
  if (!is_valid_workspace_key(key)) return base::Err(fmt::format("invalid workspace key: {}", key));
  // Resolved before the session folder is made, so a bad account ends the start without leaving a
  // new folder.
  TRY_ASSIGN(auto account_folder, harness::account_dir(*context.harness, spawn.kind, spawn.account));
  Prepared prepared;
  prepared.folder = context.sessions->sessions_dir() / key;
  if (auto error = create_private_folders(context.sessions->sessions_dir())) {
    return base::Err(fmt::format("could not create session directory: {}", error.message()));
  }
  if (auto made = create_folders_below(context.sessions->sessions_dir(), key); !made.ok()) {
    return base::Err(fmt::format("could not create session directory: {}", made.error()));
  }
  // Boot clean-up measures a folder's age by this stamp, so each start renews it, also in a
  // workspace that exists already.
  TRY_VOID(write_last_used(prepared.folder));
  TRY_ASSIGN(prepared.skills_root, lay_out_skills(prepared.folder, spawn.skills));
  std::vector<std::string> args;
  // A vector from the interface is used as it stands; the media folder and the prompt and
  // tool-server files are made only for a vector built here.
  if (spawn.args) {
    args = *spawn.args;
  } else {
    std::error_code error;
    fs::create_directories(context.media_folder, error);
    if (error) return base::Err(fmt::format("could not create media directory: {}", error.message()));
    TRY_ASSIGN(args, claude_args(spawn, prepared.folder, path_text(context.media_folder), prepared.skills_root));
  }
  if (spawn.kind == harness::HarnessKind::Codex) append_codex_additions(args, prepared.folder, account_folder);
  prepared.options = harness::harness_child(spawn.kind, spawn.binary, std::move(args), prepared.folder, account_folder);
  // Set after harness_child, so that the session's own values win over the ones prepared there.
  for (const auto& [name, value] : spawn.env) prepared.options.env.set(name, value);
  // A tool server's token in the arguments would show in the child's command line.
  if (spawn.kind == harness::HarnessKind::Codex) {
    agent_runs::move_codex_secrets_to_env(prepared.options.args, prepared.options.env);
  }
  // All three streams are piped; the start later fails if the child's stdin pipe is not open.
  prepared.options.in = platform::Stdio::kPipe;
  prepared.options.out = platform::Stdio::kPipe;
  prepared.options.err = platform::Stdio::kPipe;
  return prepared;
}

std::string stopped_text(const AgentSpawn& spawn) {
  return fmt::format("session {} was stopped during its start", spawn.session_id);
}

// A session without workspace leaves no folder behind when it ends, stopped or not.
void remove_session_folder(const LaunchContext& context, const AgentSpawn& spawn) {
  // Fits only a session without workspace, whose folder bears its id; callers test that first.
  // They also run after prepare has accepted the id as a key.
  std::error_code ignored;
  fs::remove_all(context.sessions->sessions_dir() / spawn.session_id, ignored);
}

// Under the start's own reservation, which its guard then lets go.
base::Result<SpawnResult, std::string> stopped_during_start(const LaunchContext& context, const AgentSpawn& spawn) {
  // A workspace folder stays, since it outlives single sessions and holds their attachments.
  if (!spawn.workspace) remove_session_folder(context, spawn);
  return base::Err(stopped_text(spawn));
}

}  // namespace

ordered_json spawn_result_json(const SpawnResult& result) {
  ordered_json out;
  out["pid"] = result.pid;
  out["workdir"] = result.workdir;
  // Null and not a missing member, so the answer has the same three keys with or without skills.
  out["skillsDir"] = result.skills_dir ? ordered_json(*result.skills_dir) : ordered_json(nullptr);
  return out;
}

base::Result<std::shared_ptr<SessionReservation>, std::string> reserve_session(
    const std::shared_ptr<agent_runs::AgentSessions>& sessions, const std::string& id) {
  // The guard is made only once the id is ours. Made before a failed reserve, it would let go an
  // id that another session holds.
  if (!sessions->reserve(id)) return base::Err(fmt::format("session {} is already running", id));
  return std::make_shared<SessionReservation>(sessions, id);
}

// The parameters are taken by value because a coroutine keeps them in its frame; a reference could
// dangle after the first suspension.
asio::awaitable<base::Result<SpawnResult, std::string>> launch_session(LaunchContext context, AgentSpawn spawn,
                                                                      EventSink events) {
  auto reservation = reserve_session(context.sessions, spawn.session_id);
  if (!reservation.ok()) co_return base::Err(reservation.error());
  co_return co_await launch_reserved_session(std::move(context), std::move(*reservation), std::move(spawn),
                                             std::move(events));
}

asio::awaitable<base::Result<SpawnResult, std::string>> launch_reserved_session(
    LaunchContext context, std::shared_ptr<SessionReservation> held, AgentSpawn spawn, EventSink events) {
  // A local, so that a failed start has let the id go by the time its answer is read.
  auto reservation = std::move(held);
  auto& sessions = context.sessions;
  // The path comes from the interface, so it is compared with the installed binary before any disk
  // work or process start.
  if (!is_installed_binary(context.harness->root(), spawn)) {
    co_return base::Err(fmt::format("could not start harness: not the installed {}", harness::kind_name(spawn.kind)));
  }
  // The lambda owns copies of context and spawn, so it does not depend on this coroutine's frame
  // while it runs elsewhere.
  auto work = [context, spawn]() {
    // A workspace folder about to be reused must not be judged by its old stamp.
    context.sessions->wait_for_cleanup();
    return prepare(context, spawn);
  };
  auto prepared = co_await harness::run_blocking(*context.runtime, std::move(work));
  // Failure has two layers: an empty outer value means the work gave no result, an inner error
  // carries the message of prepare.
  if (!prepared) co_return base::Err(std::string("could not prepare the session"));
  if (!prepared->ok()) co_return base::Err(prepared->error());
  auto ready = std::move(prepared->value());
  // A stop during the preparation is answered here, while there is no process to end yet.
  if (sessions->start_stopped(spawn.session_id)) co_return stopped_during_start(context, spawn);

  agent_log().info("[agent] spawning harness binary={} session={} resume={} args={}", spawn.binary, spawn.session_id,
                   spawn.resume.value_or("none"), ready.options.args.size());
  // Child and session share this strand, so their handlers do not overlap even if several threads
  // run the io context.
  auto strand = asio::make_strand(context.harness->io());
  auto spawned = platform::ChildProcess::spawn(strand, ready.options, context.harness->groups());
  if (!spawned.ok()) {
    agent_log().error("[agent] spawn failed binary={} err={}", spawn.binary, spawned.error());
    co_return base::Err(fmt::format("could not start harness: {}", spawned.error()));
  }
  std::shared_ptr<platform::ChildProcess> child = std::move(*spawned);
  agent_log().info("[agent] harness started pid={}", child->pid());
  if (!child->stdin_pipe().is_open()) {
    // The process is running already, so its group has to be ended before the return; the
    // reservation then frees the id.
    child->kill_group();
    co_return base::Err(std::string("harness stdin was unavailable"));
  }
  auto session = std::make_shared<agent_runs::AgentSession>(strand, child, sessions->next_generation());
  // Refused when a stop has come in since the check above; by now there is a child to end.
  if (!sessions->activate(spawn.session_id, session)) {
    // The stop came while the child started: it ends before anyone sees it run.
    reservation->keep();
    child->kill_group();
    (void)co_await child->wait();
    // The folder goes only after the child has ended, so the child cannot write into it again. The
    // guard no longer holds the id, so it is reserved anew: if another start has taken it, reserve
    // fails and that start keeps its folder. If it succeeds, no start can use the id during the
    // removal.
    if (!spawn.workspace && sessions->reserve(spawn.session_id)) {
      remove_session_folder(context, spawn);
      sessions->release(spawn.session_id);
    }
    co_return base::Err(stopped_text(spawn));
  }
  // From here the id belongs to the running session; without this the guard would free it when the
  // coroutine returns.
  reservation->keep();
  // Not awaited: the answer below goes out while the session runs on, held by shared pointers.
  run_session(strand, session, WatchTarget{spawn.session_id, sessions, spawn.workspace, context.room}, std::move(events));

  SpawnResult result;
  result.pid = static_cast<std::uint32_t>(child->pid());
  result.workdir = path_text(ready.folder);
  // The answer names the folder inside the root, whereas claude's --plugin-dir gets the root
  // itself: for /s/p the interface sees /s/p/skills.
  if (ready.skills_root) result.skills_dir = path_text(*ready.skills_root / "skills");
  co_return result;
}

}  // namespace commands::agent
