// The four commands read their arguments on a worker, in their table order, and do
// their work on the blocking pool: file work and curl loops must not hold workers.
#include "columnar/commands/register_commands.h"

#include <exception>
#include <functional>
#include <memory>

#include "base/log/log.h"
#include "columnar/collection.h"
#include "columnar/columnar_state.h"
#include "columnar/commands/columnar_get_column.h"
#include "columnar/commands/columnar_revalidate.h"
#include "columnar/commands/columnar_status.h"
#include "columnar/commands/columnar_sync_manifest.h"
#include "columnar/commands/columnar_ipc_error.h"
#include "columnar/commands/manifest_entries_arg.h"
#include "framework/core/channel.h"

namespace columnar::commands {
namespace {

using nlohmann::ordered_json;
using Work = std::function<CacheResult<ipc::CommandOutput>()>;

const base::log::Logger& log() {
  static const base::log::Logger logger = base::log::logger("vantrelo_desktop_lib");
  return logger;
}

// Consumes the resolver although it arrives by reference, so a caller must return right after and
// leave it alone.
void reject(framework::InvokeResolver& resolver, const ipc::IpcError& error) { std::move(resolver).reject(error.dump()); }

// The shared pointer lets the work on the pool keep the state alive after the call has returned. A
// state that was not registered becomes an ordinary rejection.
base::Result<std::shared_ptr<ColumnarState>, ipc::IpcError> managed_state(ipc::Call& call) {
  auto state = call.app().state_ptr<ColumnarState>();
  if (!state) return base::Err(ipc::invoke_error_from_string("state not managed for field `state` on command"));
  return state;
}

// Runs the work on the blocking pool and answers from there: a cache error rejects with its JSON
// object, bytes resolve as they are, other output as JSON, and an exception rejects with its text.
// The caller must have finished with the resolver, which moves into the task.
void answer_on_blocking_pool(framework::AppHandle& app, framework::InvokeResolver resolver, Work work) {
  // Mutable, because answering moves the resolver out of the closure's own copy.
  app.runtime().spawn_blocking([work = std::move(work), resolver = std::move(resolver)]() mutable {
    try {
      auto result = work();
      if (!result.ok()) return std::move(resolver).reject(to_ipc_error(result.error()).dump());
      auto& output = result.value().value;
      if (auto* bytes = std::get_if<framework::Bytes>(&output)) return std::move(resolver).resolve({std::move(*bytes)});
      std::move(resolver).resolve_json(std::get<ordered_json>(output));
    } catch (const std::exception& failure) {
      // The exception may come out of the answering itself, when the resolver is already used up;
      // a second answer is then left out.
      if (!resolver.answered()) std::move(resolver).reject_text(failure.what());
    }
  });
}

// The returned sink owns the channel, so it can outlive the command body and send from the pool's
// thread.
EventSink channel_sink(framework::Channel channel) {
  return [channel = std::move(channel)](const ColumnarEvent& event) {
    // A failed delivery changes nothing for the command.
    (void)channel.send(columnar_event_json(event));
  };
}

// Evaluates one argument and either binds its value or rejects and returns from the enclosing
// body, so nothing reaches the pool on a bad argument. It expects a local named resolver and
// expands to several statements: use it once per line, since the temporary's name comes from the
// line number, and not as the unbraced branch of an if.
#define COLUMNAR_ARG(decl, expr)                      \
  auto VANTRELO_CONCAT(arg_, __LINE__) = (expr);      \
  if (!VANTRELO_CONCAT(arg_, __LINE__).ok())          \
    return reject(resolver, VANTRELO_CONCAT(arg_, __LINE__).error()); \
  decl = std::move(VANTRELO_CONCAT(arg_, __LINE__)).value()

void status_body(ipc::Call& call, framework::InvokeResolver resolver) {
  COLUMNAR_ARG(auto state, managed_state(call));
  COLUMNAR_ARG(auto database, call.string_arg("database"));
  answer_on_blocking_pool(call.app(), std::move(resolver), [state, database]() -> CacheResult<ipc::CommandOutput> {
    TRY_ASSIGN(auto status, columnar_status(*state, database));
    return ipc::CommandOutput(std::move(status));
  });
}

// Each field of the request is filled as its argument is read, so the first bad one ends the call
// and the rest go unread.
void get_column_body(ipc::Call& call, framework::InvokeResolver resolver) {
  COLUMNAR_ARG(auto state, managed_state(call));
  ColumnRead read;
  COLUMNAR_ARG(read.database, call.string_arg("database"));
  COLUMNAR_ARG(read.export_version, call.i64_arg("exportVersion"));
  COLUMNAR_ARG(read.attribute, call.string_arg("attribute"));
  COLUMNAR_ARG(read.key, call.string_arg("key"));
  COLUMNAR_ARG(read.url, call.optional_string_arg("url"));
  COLUMNAR_ARG(auto fresh, call.optional_bool_arg("fresh"));
  read.fresh = fresh.value_or(false);
  // The request is captured by copy because this frame may be gone when the pool runs the work.
  answer_on_blocking_pool(call.app(), std::move(resolver), [state, read]() -> CacheResult<ipc::CommandOutput> {
    TRY_ASSIGN(auto bytes, columnar_get_column(*state, read));
    return ipc::CommandOutput(framework::Bytes(bytes.begin(), bytes.end()));
  });
}

void sync_body(ipc::Call& call, framework::InvokeResolver resolver) {
  COLUMNAR_ARG(auto state, managed_state(call));
  COLUMNAR_ARG(auto database, call.string_arg("database"));
  COLUMNAR_ARG(auto version, call.i64_arg("exportVersion"));
  COLUMNAR_ARG(auto entries, manifest_entries_arg(call, "entries"));
  COLUMNAR_ARG(auto prefetch, call.string_list_arg("prefetch"));
  COLUMNAR_ARG(auto channel, call.channel_arg("onEvent"));
  answer_on_blocking_pool(call.app(), std::move(resolver),
                          [state, database, version, entries = std::move(entries), prefetch = std::move(prefetch),
                           sink = channel_sink(std::move(channel))]() -> CacheResult<ipc::CommandOutput> {
                            // References to the lists and the sink are enough here: the closure
                            // owns them until the work ends.
                            TRY_ASSIGN(auto result,
                                       columnar_sync_manifest(*state, database, version, entries, prefetch, sink));
                            return ipc::CommandOutput(result.to_json());
                          });
}

void revalidate_body(ipc::Call& call, framework::InvokeResolver resolver) {
  COLUMNAR_ARG(auto state, managed_state(call));
  COLUMNAR_ARG(auto database, call.string_arg("database"));
  COLUMNAR_ARG(auto version, call.i64_arg("exportVersion"));
  COLUMNAR_ARG(auto entries, manifest_entries_arg(call, "entries"));
  COLUMNAR_ARG(auto force, call.optional_bool_arg("force"));
  COLUMNAR_ARG(auto channel, call.channel_arg("onEvent"));
  answer_on_blocking_pool(call.app(), std::move(resolver),
                          [state, database, version, entries = std::move(entries), force = force.value_or(false),
                           sink = channel_sink(std::move(channel))]() -> CacheResult<ipc::CommandOutput> {
                            TRY_ASSIGN(auto result, columnar_revalidate(*state, database, version, entries, force, sink));
                            return ipc::CommandOutput(std::move(result));
                          });
}

#undef COLUMNAR_ARG

}  // namespace

// Deferred entries: a body may return before its answer is given, which the pool task does later
// through the resolver.
void register_commands(ipc::CommandTable& table) {
  table.add_deferred("columnar_status", ipc::ExecMode::Async, status_body);
  table.add_deferred("columnar_get_column", ipc::ExecMode::Async, get_column_body);
  table.add_deferred("columnar_sync_manifest", ipc::ExecMode::Async, sync_body);
  table.add_deferred("columnar_revalidate", ipc::ExecMode::Async, revalidate_body);
}

void register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs) {
  auto state = std::make_shared<ColumnarState>(dirs.local / "columnar");
  // The state is managed before the collection is queued; the task holds its own shared pointer,
  // so the state lasts until the collection ends.
  app.manage(state);
  // Nothing waits for it; generations being filled meanwhile are skipped.
  app.runtime().spawn_blocking([state] {
    // A failed collection is only logged; start-up does not depend on it.
    try {
      GcReport report = collect_garbage_all(state->root(), &state->guards());
      log().info("columnar boot gc: removed {} generations, freed {} bytes", report.generations_removed,
                 report.bytes_freed);
    } catch (const std::exception& failure) {
      log().warn("columnar boot gc task failed: {}", failure.what());
    }
  });
}

}  // namespace columnar::commands
