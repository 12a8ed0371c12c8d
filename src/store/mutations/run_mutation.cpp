// The mutation frame: transaction, journal switch, step forking, time floor, body,
// note trash, undo capture, events, commit, then registry upkeep.
#include "store/mutations/run_mutation.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "store/common/clock.h"
#include "store/localdb/doc_updates.h"
#include "store/localdb/documents.h"
#include "store/localdb/effective_step.h"
#include "store/localdb/journal.h"
#include "store/localdb/operation_capture.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/trash.h"
#include "store/mutations/mutation_families.h"
#include "store/mutations/mutations_log.h"
#include "store/localdb/export_bookkeeping.h"

namespace store::localdb {
namespace {


// Runs one named mutation against a research database. The name picks a body function from a fixed
// table. The body works through a context that carries both connections, the time, the agent and,
// when the change is journaled, the step; its result, dropped notes and pending events come back
// in that same context. Journal setup, body, note trash, undo capture and event writes share one
// transaction, so an error in one of them undoes the others. The registry is reached through its
// own connection, so upkeep there waits for the commit and can only log a failure.
constexpr std::string_view kOperationsPrefix = "operations:";

struct NamedBody {
  std::string_view name;
  MutationBody body;
};

// Several names may share a body: the three submitSnapshot names and snapshots:submit all run
// snapshots_submit. Lookup takes the first match, so a second entry with the same name would never
// be reached.
constexpr std::array kBodies = {
    NamedBody{"operations:apply", operations_apply},
    NamedBody{"operations:retire", operations_retire},
    NamedBody{"operations:finalize", operations_finalize},
    NamedBody{"databases:rename", databases_rename},
    NamedBody{"databases:customize", databases_customize},
    NamedBody{"events:import", events_import},
    NamedBody{"pages:customize", pages_customize},
    NamedBody{"pages:insert", pages_insert},
    NamedBody{"pages:move", pages_move},
    NamedBody{"pages:remove", pages_remove},
    NamedBody{"pages:rename", pages_rename},
    NamedBody{"pages:update", pages_update},
    NamedBody{"notes:insert", notes_insert},
    NamedBody{"notes:submitSnapshot", snapshots_submit},
    NamedBody{"notes:submitSteps", notes_submit_steps},
    NamedBody{"snapshots:remove", snapshots_remove},
    NamedBody{"snapshots:submit", snapshots_submit},
    NamedBody{"products:insert", products_insert},
    NamedBody{"products:remove", products_remove},
    NamedBody{"products:removeMany", products_remove_many},
    NamedBody{"products:rename", products_rename},
    NamedBody{"products:submitSnapshot", snapshots_submit},
    NamedBody{"products:update", products_update},
    NamedBody{"mappings:remove", mappings_remove},
    NamedBody{"mappings:score", mappings_score},
    NamedBody{"mappings:submitSnapshot", snapshots_submit},
    NamedBody{"mappings:upsert", mappings_upsert},
    NamedBody{"mappings:value", mappings_value},
    NamedBody{"attributes:insert", attributes_insert},
    NamedBody{"attributes:remove", attributes_remove},
    NamedBody{"attributes:update", attributes_update},
    NamedBody{"values:update", values_update},
    NamedBody{"records:cache", records_cache},
    NamedBody{"records:insert", records_insert},
    NamedBody{"records:removeMany", records_remove_many},
    NamedBody{"charts:insert", charts_insert},
    NamedBody{"charts:move", charts_move},
    NamedBody{"charts:remove", charts_remove},
    NamedBody{"charts:resize", charts_resize},
    NamedBody{"charts:update", charts_update},
    NamedBody{"agents:append", agents_append},
    NamedBody{"agents:insert", agents_insert},
    NamedBody{"agents:updateOrder", agents_update_order},
    NamedBody{"mapping_claims:split", mapping_claims_split},
    NamedBody{"mapping_refs:rewrite", mapping_refs_rewrite},
};

// The mutations after which the record counts of the database may differ.
constexpr std::array<std::string_view, 7> kCountingMutations = {
    "records:insert",  "records:removeMany",  "products:insert",    "products:remove",
    "products:removeMany", "operations:apply", "operations:finalize",
};

MutationBody find_body(std::string_view name) {
  for (const auto& entry : kBodies)
    if (entry.name == name) return entry.body;
  return nullptr;
}

// Matches the full name, so a new mutation that adds or removes counted records must be listed
// above or the registry keeps its old counts.
bool changes_counts(std::string_view name) {
  return std::find(kCountingMutations.begin(), kCountingMutations.end(), name) != kCountingMutations.end();
}

Result<void> write_events(MutationContext& ctx, std::string_view name, const Json& args) {
  std::vector<EventDraft> drafts;
  // The mutation's own entry goes first and is built from the finished result; entries queued by
  // the body follow in the order they were queued.
  if (ctx.describe) {
    if (auto draft = mutation_event_draft(name, args, ctx.result)) drafts.push_back(std::move(*draft));
  }
  for (auto& draft : ctx.pending_events) drafts.push_back(std::move(draft));
  for (auto& draft : drafts) {
    // All entries of one mutation share ctx.now. This still runs inside the transaction, so a
    // failed insert takes the whole mutation back.
    TRY_VOID(insert_event(ctx.db, event_document(ctx.database_id, ctx.org, ctx.now, std::move(draft))));
  }
  return base::Ok();
}

// Runs after the research database committed. Failures are logged only: the change
// the caller asked for is already stored.
void registry_upkeep(MutationContext& ctx, std::string_view name) {
  // A failed rename does not stop the loop or the count refresh below.
  for (const auto& touch : ctx.registry_touches) {
    auto renamed = rename_database(ctx.registry, ctx.database_id, touch.name);
    if (!renamed.ok())
      mutations_log().warn("[local] registry row update failed after commit db={} mutation={} error={}", ctx.database_id, name,
                renamed.error().message);
  }
  // A body can set counts_unchanged to spare the refresh even though its name is on the counting
  // list.
  if (!changes_counts(name) || ctx.counts_unchanged) return;
  auto refreshed = refresh_database_counts(ctx.db, ctx.registry, ctx.database_id);
  if (!refreshed.ok())
    mutations_log().warn("[local] count refresh failed after commit db={} mutation={} error={}", ctx.database_id, name,
              refreshed.error().message);
}

}  // namespace

Result<Json> run_mutation(ResearchDbConnection& db, sqlite::Connection& registry, std::string_view database_id,
                          std::string_view name, const Json& args, const MutationOptions& options) {
  // Checked before anything is opened, so an unknown name touches nothing.
  MutationBody body = find_body(name);
  if (!body) return base::Err(StoreError::io(fmt::format("unsupported local mutation: {}", name)));

  MutationContext ctx{db, registry, std::string(database_id)};
  ctx.now = now_unix_ms();
  ctx.agent = options.agent;

  // The database's own document supplies the org for cell writes and events. A missing document or
  // a non-string org is no error; ctx.org then keeps its initial value.
  TRY_ASSIGN(std::optional<Json> database_doc, get_doc(db, "databases", database_id));
  if (database_doc && database_doc->is_object()) {
    auto org = database_doc->find("org");
    if (org != database_doc->end() && org->is_string()) ctx.org = org->get<std::string>();
  }

  TRY_ASSIGN(sqlite::Transaction transaction, db.transaction());

  // Operations mutations are not journaled even when the caller passes a step, so they also skip
  // the time floor below.
  bool operations_name = name.size() >= kOperationsPrefix.size() && name.substr(0, kOperationsPrefix.size()) == kOperationsPrefix;
  if (options.step && !operations_name) {
    TRY_ASSIGN(ctx.step, effective_step(db, *options.step));
    TRY_ASSIGN(std::optional<int64_t> newest, query_max_stacked_at(db));
    // Keeps a journaled change later than the newest stacked one even if the clock stands still or
    // goes back: with newest 1000 and a clock of 990, now becomes 1001. The INT64_MAX test keeps
    // the +1 from overflowing.
    if (newest && *newest < INT64_MAX && ctx.now < *newest + 1) ctx.now = *newest + 1;
    ctx.journaling = true;
  }
  // Entries left in the journal would otherwise be captured as part of this step. Tracking is set
  // explicitly both ways, so the body does not depend on the state an earlier call left.
  TRY_VOID(clear_journal(db));
  TRY_VOID(set_tracking_enabled(db, ctx.journaling ? 1 : 0));

  // Taken after the floor, so the stamp includes a raised time. The two update mutations that can
  // drop notes ask the trash for a stamp that fits the step instead.
  ctx.stamp = ctx.now;
  if (name == "values:update" || name == "products:update") {
    TRY_ASSIGN(ctx.stamp, trash_deleted_at_for_step(db, "note", std::nullopt, ctx.step, ctx.now));
  }
  ctx.dropped_notes.stamp = ctx.stamp;

  TRY_VOID(body(ctx, args));
  // An early end still commits what the body wrote, but skips note trash, undo capture, events and
  // registry upkeep.
  if (ctx.ends_early) {
    TRY_VOID(set_tracking_enabled(db, 0));
    TRY_VOID(transaction.commit());
    return std::move(ctx.result);
  }

  // Done while tracking is still on, so that the trash entry belongs to the same journal as the
  // change that dropped the notes.
  if (!ctx.dropped_notes.ids.empty()) TRY_VOID(record_dropped_notes(ctx));
  TRY_VOID(set_tracking_enabled(db, 0));
  // The step can be dereferenced because journaling is set only in the branch that assigns it.
  // Capture comes before the events, which are written with tracking off and so stay out of the
  // undo operation.
  if (ctx.journaling) TRY_VOID(capture_journal_operation(db, *ctx.step, ctx.agent, ctx.now, ctx.trash_rewrites));
  if (!options.silent) TRY_VOID(write_events(ctx, name, args));
  TRY_VOID(transaction.commit());

  registry_upkeep(ctx, name);
  return std::move(ctx.result);
}

}  // namespace store::localdb
