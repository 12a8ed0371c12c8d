// Registry command bodies.
#include "store/commands/registry_commands.h"

#include "store/common/clock.h"
#include "store/registry/entries_json.h"
#include "store/registry/folders.h"
#include "store/registry/listings.h"
#include "store/registry/tags.h"
#include "store/state/database_files.h"

namespace store::commands {
namespace {

using sqlite::Connection;

// Runs one registry operation and maps its value to the command's JSON result.
template <typename Op, typename ToJson>
JsonResult on_registry(state::StoreState& state, Op op, ToJson to_json) {
  // The operation runs inside with_registry, the mapping to JSON after it has returned, so
  // serialising a long listing does not keep the registry held. An error skips `to_json` and is
  // returned as it is.
  TRY_ASSIGN(auto value, state.with_registry(op));
  return to_json(std::move(value));
}

// For operations that have no value to report: success is answered as JSON null, which keeps it
// distinct from an error.
template <typename Op>
JsonResult on_registry_unit(state::StoreState& state, Op op) {
  TRY_VOID(state.with_registry(op));
  return Json(nullptr);
}

// The notice follows every success, also one that changed nothing.
JsonResult announce(JsonResult result, const ChangeEmitter& emit, StoreChanged change) {
  // The operation is already over when this runs, since its result is an argument; listeners are
  // therefore told only about finished work. An empty emitter is allowed and skipped, and a failed
  // result passes through without a notice.
  if (result.ok() && emit) emit(change);
  return result;
}

// Copies the id into the notice, which may outlive the view the caller passed. The second field
// marks the registry as changed.
StoreChanged database_changed(std::string_view id) { return {std::string(id), true}; }
// Names no database: for changes to folders and tags, where listeners have only the registry to
// look at again.
const StoreChanged kRegistryChanged{std::nullopt, true};

// For example, a stamp of 1700000000000 is answered as {"deletedAt": 1700000000000}. Shared by
// databases and folders, so both trash commands answer alike.
Json trash_result(int64_t stamp) { return Json{{"deletedAt", stamp}}; }
// Shared by both restore commands; the flag comes straight from the restore routine.
Json restore_result(bool moved) { return Json{{"moved", moved}}; }

}  // namespace

// The three listings differ only in the query and the serialiser of one entry. They change
// nothing, so they take no emitter and announce nothing.
JsonResult local_db_list(state::StoreState& state) {
  return on_registry(state, registry::list_databases, [](const auto& list) {
    return registry::serialize_list(list, registry::serialize_database_entry);
  });
}

// An empty registry list is a success and goes through the same serialiser, not an error path.
JsonResult local_folder_list(state::StoreState& state) {
  return on_registry(state, registry::list_folders, [](const auto& list) {
    return registry::serialize_list(list, registry::serialize_folder_entry);
  });
}

JsonResult local_tag_list(state::StoreState& state) {
  return on_registry(state, registry::list_tags, [](const auto& list) {
    return registry::serialize_list(list, registry::serialize_tag_entry);
  });
}

// Does not go through `announce`, because the notice needs the new id, which is known only once
// the entry exists. A failed creation returns before the emitter is reached.
JsonResult local_db_create(state::StoreState& state, const ChangeEmitter& emit, std::string_view name,
                           std::string_view org) {
  TRY_ASSIGN(auto entry, state::create_database(state, name, org));
  if (emit) emit(database_changed(entry.id));
  return registry::serialize_database_entry(entry);
}

// The lambda captures `id` and `parent` by reference, which holds because the operation runs to
// its end before this function returns.
JsonResult local_db_move(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                         const std::optional<std::string>& parent) {
  return announce(on_registry_unit(state, [&](Connection& r) { return registry::move_registry_database(r, id, parent); }),
                  emit, database_changed(id));
}

// Trashing goes through the state layer and not through a bare registry operation, so the result
// is unwrapped by hand: the error is moved out, or the stamp is wrapped as JSON.
JsonResult local_db_trash(state::StoreState& state, const ChangeEmitter& emit, std::string_view id) {
  auto stamp = state::trash_database(state, id);
  if (!stamp.ok()) return base::Err(std::move(stamp).error());
  return announce(trash_result(*stamp), emit, database_changed(id));
}

// The notice is sent whether `moved` is true or false.
JsonResult local_db_restore(state::StoreState& state, const ChangeEmitter& emit, std::string_view id) {
  auto moved = state::restore_database(state, id);
  if (!moved.ok()) return base::Err(std::move(moved).error());
  return announce(restore_result(*moved), emit, database_changed(id));
}

// The fence is handed on unchanged and judged by purge_database. Its value becomes the answer, and
// the notice goes out whatever that value is.
JsonResult local_db_purge(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                          std::optional<int64_t> fence) {
  auto deleted = state::purge_database(state, id, fence);
  if (!deleted.ok()) return base::Err(std::move(deleted).error());
  return announce(Json(*deleted), emit, database_changed(id));
}

// Answers the whole new entry, so the caller learns the id without listing the folders again.
JsonResult local_folder_create(state::StoreState& state, const ChangeEmitter& emit, std::string_view name,
                               const std::optional<std::string>& parent) {
  return announce(on_registry(
                      state, [&](Connection& r) { return registry::insert_folder(r, name, parent); },
                      [](const registry::FolderEntry& f) { return registry::serialize_folder_entry(f); }),
                  emit, kRegistryChanged);
}

JsonResult local_folder_rename(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                               std::string_view name) {
  return announce(on_registry_unit(state, [&](Connection& r) { return registry::rename_folder(r, id, name); }),
                  emit, kRegistryChanged);
}

// An empty `parent` is passed on as such; its meaning is decided in registry::move_folder.
JsonResult local_folder_move(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                             const std::optional<std::string>& parent) {
  return announce(on_registry_unit(state, [&](Connection& r) { return registry::move_folder(r, id, parent); }),
                  emit, kRegistryChanged);
}

JsonResult local_folder_trash(state::StoreState& state, const ChangeEmitter& emit, std::string_view id) {
  // The time is taken under the registry lock, so stamps follow the order of trashing.
  return announce(on_registry(
                      state, [&](Connection& r) { return registry::trash_folder(r, id, now_unix_ms()); },
                      trash_result),
                  emit, kRegistryChanged);
}

// Runs as a registry operation on the open connection, unlike local_db_restore, which calls the
// state layer.
JsonResult local_folder_restore(state::StoreState& state, const ChangeEmitter& emit, std::string_view id) {
  return announce(on_registry(
                      state, [&](Connection& r) { return registry::restore_folder(r, id); }, restore_result),
                  emit, kRegistryChanged);
}

// The one folder command that goes through the state layer. A single registry notice covers the
// whole purge, and no database is named in it.
JsonResult local_folder_purge(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                              std::optional<int64_t> fence) {
  auto purged = state::purge_folder(state, id, fence);
  if (!purged.ok()) return base::Err(std::move(purged).error());
  return announce(Json(*purged), emit, kRegistryChanged);
}

JsonResult local_tag_create(state::StoreState& state, const ChangeEmitter& emit, std::string_view name,
                            std::string_view color) {
  return announce(on_registry(
                      state, [&](Connection& r) { return registry::insert_tag(r, name, color); },
                      [](const registry::TagEntry& t) { return registry::serialize_tag_entry(t); }),
                  emit, kRegistryChanged);
}

// An absent name or color reaches update_tag as an empty optional, so that routine can tell "not
// given" from an empty string.
JsonResult local_tag_update(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                            const std::optional<std::string>& name, const std::optional<std::string>& color) {
  return announce(
      on_registry_unit(state, [&](Connection& r) { return registry::update_tag(r, id, name, color); }), emit,
      kRegistryChanged);
}

// Answers null, and like the other unit operations an error from the registry is returned without
// a notice.
JsonResult local_tag_delete(state::StoreState& state, const ChangeEmitter& emit, std::string_view id) {
  return announce(on_registry_unit(state, [&](Connection& r) { return registry::delete_tag(r, id); }), emit,
                  kRegistryChanged);
}

// Although one database is concerned, the notice is the general registry one, without a database
// id.
JsonResult local_database_set_tags(state::StoreState& state, const ChangeEmitter& emit,
                                   std::string_view database, const std::vector<std::string>& tags) {
  return announce(
      on_registry_unit(state, [&](Connection& r) { return registry::set_database_tags(r, database, tags); }),
      emit, kRegistryChanged);
}

}  // namespace store::commands
