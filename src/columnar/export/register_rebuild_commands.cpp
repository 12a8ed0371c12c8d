// The rebuilds run whole on the blocking pool: their downloads, file writing and
// compression must not hold the runtime's workers.
#include <exception>
#include <functional>

#include <fmt/format.h>

#include "columnar/export/local_rebuild_requests.h"
#include "columnar/export/rebuild_commands.h"
#include "framework/core/app_handle.h"
#include "columnar/commands/columnar_ipc_error.h"

namespace columnar::exporter {
namespace {

using nlohmann::ordered_json;
using Work = std::function<CacheResult<ordered_json>()>;

// Shared ownership keeps both states alive for the job, which can still be running after the
// command body has returned.
struct States {
  std::shared_ptr<store::state::StoreState> store;
  std::shared_ptr<columnar::ColumnarState> columnar;
  store::commands::ChangeEmitter emit;
};

// The emitter holds a plain pointer to the app, which must therefore outlive the job that calls
// it.
base::Result<States, ipc::IpcError> states_of(ipc::Call& call) {
  auto store = call.app().state_ptr<store::state::StoreState>();
  auto columnar = call.app().state_ptr<columnar::ColumnarState>();
  if (!store || !columnar) return base::Err(ipc::invoke_error_from_string("state not managed"));
  framework::AppHandle* app = &call.app();
  return States{store, columnar,
                [app](const store::commands::StoreChanged& c) { store::commands::emit_store_changed(*app, c); }};
}

// Moves the work and the resolver into the job, so the command body returns at once and the answer
// comes from the pool thread. A thrown std::exception becomes an ordinary error result, so the
// caller is still answered. The lambda is mutable because answering consumes the resolver.
void run_on_blocking_pool(framework::AppHandle& app, framework::InvokeResolver resolver, Work work) {
  app.runtime().spawn_blocking([work = std::move(work), resolver = std::move(resolver)]() mutable {
    CacheResult<ordered_json> result = base::Err(ColumnarError::io("export build task failed: unknown"));
    try {
      result = work();
    } catch (const std::exception& failure) {
      result = base::Err(ColumnarError::io(fmt::format("export build task failed: {}", failure.what())));
    }
    // The work has run in full by now; if the call was answered meanwhile, only its result is
    // dropped.
    if (resolver.answered()) return;
    if (!result.ok()) return std::move(resolver).reject(columnar::commands::to_ipc_error(result.error()).dump());
    std::move(resolver).resolve_json(result.value());
  });
}

// Consumes the caller's resolver although it is passed by reference, so callers return straight
// after.
void reject(framework::InvokeResolver& resolver, const ipc::IpcError& error) { std::move(resolver).reject(error.dump()); }

// States and arguments are checked before anything is queued, so a bad call is rejected without
// starting a rebuild.
void export_rebuild_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto states = states_of(call);
  if (!states.ok()) return reject(resolver, states.error());
  auto db = call.string_arg("db");
  if (!db.ok()) return reject(resolver, db.error());
  auto base_url = call.string_arg("patentDocumentsBaseUrl");
  if (!base_url.ok()) return reject(resolver, base_url.error());
  // Stored before the rebuild starts, so the URL is kept even if that rebuild fails, and a later
  // run_requested for this database can download with it.
  if (auto requests = call.app().state_ptr<LocalRebuildRequests>()) requests->remember_base_url(*db, *base_url);
  run_on_blocking_pool(call.app(), std::move(resolver),
                       [s = std::move(*states), db = *db, url = *base_url]() -> CacheResult<ordered_json> {
                         TRY_ASSIGN(auto summary, local_export_rebuild(*s.store, *s.columnar, s.emit, db, url));
                         return summary.to_json();
                       });
}

// Resolves to true when a new generation was written and to false when the export was neither
// dirty nor damaged.
void records_rebuild_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto states = states_of(call);
  if (!states.ok()) return reject(resolver, states.error());
  auto db = call.string_arg("db");
  if (!db.ok()) return reject(resolver, db.error());
  auto kind = call.string_arg("kind");
  if (!kind.ok()) return reject(resolver, kind.error());
  run_on_blocking_pool(call.app(), std::move(resolver),
                       [s = std::move(*states), db = *db, kind = *kind]() -> CacheResult<ordered_json> {
                         TRY_ASSIGN(bool rebuilt, local_records_rebuild(*s.store, *s.columnar, s.emit, db, kind));
                         return ordered_json(rebuilt);
                       });
}

}  // namespace

void register_rebuild_commands(ipc::CommandTable& table) {
  table.add_deferred("local_export_rebuild", ipc::ExecMode::Async, export_rebuild_body);
  table.add_deferred("local_records_rebuild", ipc::ExecMode::Async, records_rebuild_body);
}

}  // namespace columnar::exporter
