// The bodies of the named mutations, by family. Each reads its arguments, writes
// through the context's connection inside the dispatcher's transaction and leaves its
// result, describe flag and extra events in the context.
#pragma once

#include "store/mutations/mutation_context.h"

namespace store::localdb {

using MutationBody = Result<void> (*)(MutationContext&, const Json&);

// The "order" step between neighbouring pages and charts: room for many inserts
// between two of them before a renumbering.
inline constexpr int64_t kOrderSpacing = 1024;

Result<void> operations_apply(MutationContext& ctx, const Json& args);
Result<void> operations_retire(MutationContext& ctx, const Json& args);
Result<void> operations_finalize(MutationContext& ctx, const Json& args);

Result<void> databases_rename(MutationContext& ctx, const Json& args);
Result<void> databases_customize(MutationContext& ctx, const Json& args);
Result<void> events_import(MutationContext& ctx, const Json& args);

Result<void> pages_insert(MutationContext& ctx, const Json& args);
Result<void> pages_move(MutationContext& ctx, const Json& args);
Result<void> pages_rename(MutationContext& ctx, const Json& args);
Result<void> pages_update(MutationContext& ctx, const Json& args);
Result<void> pages_customize(MutationContext& ctx, const Json& args);
Result<void> pages_remove(MutationContext& ctx, const Json& args);

Result<void> notes_insert(MutationContext& ctx, const Json& args);
Result<void> notes_submit_steps(MutationContext& ctx, const Json& args);
Result<void> snapshots_submit(MutationContext& ctx, const Json& args);
Result<void> snapshots_remove(MutationContext& ctx, const Json& args);

Result<void> attributes_insert(MutationContext& ctx, const Json& args);
Result<void> attributes_update(MutationContext& ctx, const Json& args);
Result<void> attributes_remove(MutationContext& ctx, const Json& args);

Result<void> values_update(MutationContext& ctx, const Json& args);

Result<void> products_insert(MutationContext& ctx, const Json& args);
Result<void> products_rename(MutationContext& ctx, const Json& args);
Result<void> products_update(MutationContext& ctx, const Json& args);
Result<void> products_remove(MutationContext& ctx, const Json& args);
Result<void> products_remove_many(MutationContext& ctx, const Json& args);

Result<void> records_insert(MutationContext& ctx, const Json& args);
Result<void> records_remove_many(MutationContext& ctx, const Json& args);
Result<void> records_cache(MutationContext& ctx, const Json& args);

Result<void> mappings_upsert(MutationContext& ctx, const Json& args);
Result<void> mappings_value(MutationContext& ctx, const Json& args);
Result<void> mappings_score(MutationContext& ctx, const Json& args);
Result<void> mappings_remove(MutationContext& ctx, const Json& args);

Result<void> charts_insert(MutationContext& ctx, const Json& args);
Result<void> charts_update(MutationContext& ctx, const Json& args);
Result<void> charts_move(MutationContext& ctx, const Json& args);
Result<void> charts_resize(MutationContext& ctx, const Json& args);
Result<void> charts_remove(MutationContext& ctx, const Json& args);

Result<void> agents_insert(MutationContext& ctx, const Json& args);
Result<void> agents_append(MutationContext& ctx, const Json& args);
Result<void> agents_update_order(MutationContext& ctx, const Json& args);

Result<void> mapping_claims_split(MutationContext& ctx, const Json& args);
Result<void> mapping_refs_rewrite(MutationContext& ctx, const Json& args);

// Shared by the families.

// A new document's first members: _id, _creationTime (the mutation's now), database, org.
Json new_document(const MutationContext& ctx, const std::string& id);

// The operation document of that id, or none when there is no row.
Result<std::optional<Json>> read_operation_doc(ResearchDbConnection& db, std::string_view id);

// Adds the list attributes the chart colours by to the database's coloured list.
Result<void> register_chart_colors(MutationContext& ctx, const Json& config);

// The id of the trash operation that record_trash_operation just wrote or extended
// for this kind and stamp (and step, when there is one).
Result<std::string> recorded_trash_operation_id(MutationContext& ctx, std::string_view kind, int64_t stamp);

// The dropped note cells of the body as one "note" trash operation with its event.
Result<void> record_dropped_notes(MutationContext& ctx);

}  // namespace store::localdb
