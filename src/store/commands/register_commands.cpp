// Command table entries of the store commands. All but the archive exports and imports
// are synchronous: they run inside the dispatcher's call on the serial command thread, and
// the store state's locks serialise their database work.
#include "store/commands/register_commands.h"

#include <memory>

#include "store/bundle/archive_source.h"
#include "store/commands/local_query.h"
#include "store/commands/media_commands.h"
#include "store/commands/mutate_command.h"
#include "store/commands/registry_commands.h"
#include "store/commands/research_file_commands.h"
#include "store/commands/skill_file_commands.h"
#include "store/commands/store_ipc_error.h"
#include "store/common/store_result.h"
#include "store/state/startup.h"

namespace store::commands {
namespace {

using ipc::Call;
using ipc::CommandResult;

// Binds command names to handlers that unpack a call and hand it to the store routines. Each
// handler reads its arguments by name, leaves early with the argument's error if one cannot be
// read, fetches the shared store state from the call, and turns the routine's result into a
// command output through one of the answer helpers. Handlers keep nothing between calls; what they
// share is the one StoreState that register_state hands to the app, so that must be in place
// before the first command runs.
state::StoreState& store_of(Call& call) { return call.state<state::StoreState>(); }

// The returned function holds the app's address and not the call, so it may be used after this
// function has returned, but not after the app handle is gone.
ChangeEmitter emitter(Call& call) {
  framework::AppHandle* app = &call.app();
  return [app](const StoreChanged& change) { emit_store_changed(*app, change); };
}

// The common exit of the handlers: store errors are translated to IPC errors here and nowhere in
// the command bodies, which stay free of IPC types.
CommandResult answer(JsonResult result) {
  if (!result.ok()) return base::Err(to_ipc_error(result.error()));
  return ipc::CommandOutput(std::move(result).value());
}

// Raw bytes go back as a body of bytes.
CommandResult answer_bytes(Result<Bytes> bytes) {
  // A failure still goes back as an ordinary IPC error; only the success case changes the kind of
  // body.
  if (!bytes.ok()) return base::Err(to_ipc_error(bytes.error()));
  return ipc::CommandOutput(std::move(bytes).value());
}

// Raw bytes answered as the whole of a file, sent as they are read.
CommandResult answer_file(Result<base::io::AnonymousFile> file) {
  if (!file.ok()) return base::Err(to_ipc_error(file.error()));
  // The size is asked for while `file` still owns the open file; the next step moves it away. A
  // file whose size cannot be read fails the command before any body is promised.
  auto size = file->size();
  if (!size.ok()) return base::Err(to_ipc_error(StoreError::io(size.error())));
  // Shared ownership keeps the nameless file open after this handler returns, for as long as the
  // response body still has to be read.
  auto shared = std::make_shared<const base::io::AnonymousFile>(std::move(file).value());
  return ipc::CommandOutput(framework::InvokeResponseBody::File{std::move(shared), *size});
}

// Shorthand for the synchronous entries. A command that may run long, or that waits for the user,
// calls `table.add` itself with ExecMode::Async.
void add(ipc::CommandTable& table, std::string name, ipc::CommandBody body) {
  table.add(std::move(name), ipc::ExecMode::Sync, std::move(body));
}

// The lambdas spell out CommandResult because TRY_ASSIGN returns an error from the middle of the
// body while the last line returns an answer; both have to convert to one type.
void add_app_commands(ipc::CommandTable& table) {
  add(table, "corpus_get", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto publication, call.string_arg("publication"));
    // Has no error branch after the argument is read: the value of corpus_get goes out as it is,
    // without passing through `answer`.
    return ipc::CommandOutput(corpus_get(store_of(call), publication));
  });
  add(table, "store_kv_get", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto key, call.string_arg("key"));
    return answer(store_kv_get(store_of(call), key));
  });
  add(table, "store_kv_set", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto key, call.string_arg("key"));
    // Both arguments are read before the store is touched, so a call with a bad `value` writes
    // nothing.
    TRY_ASSIGN(auto value, call.string_arg("value"));
    return answer(store_kv_set(store_of(call), key, value));
  });
  add(table, "store_kv_delete", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto key, call.string_arg("key"));
    return answer(store_kv_delete(store_of(call), key));
  });
  add(table, "optimistic_get", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto database, call.string_arg("database"));
    return answer(optimistic_get(store_of(call), database));
  });
  add(table, "optimistic_set", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto database, call.string_arg("database"));
    // A list of strings, whereas the matching get takes just the database name.
    TRY_ASSIGN(auto inserts, call.string_list_arg("inserts"));
    return answer(optimistic_set(store_of(call), database, inserts));
  });
}

// Commands that change the registry receive an emitter so that their bodies can announce the
// change; the query and the listing get none.
void add_database_commands(ipc::CommandTable& table) {
  add(table, "local_query", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto db, call.string_arg("db"));
    TRY_ASSIGN(auto name, call.string_arg("name"));
    // The parameters stay JSON here; what shape they need depends on the query called `name`, so
    // it is left to local_query.
    TRY_ASSIGN(auto params, call.json_arg("params"));
    return answer(local_query(store_of(call), db, name, params));
  });
  // No argument can fail here, so the lambda has a single return and its type can be deduced.
  add(table, "local_db_list", [](Call& call) { return answer(local_db_list(store_of(call))); });
  add(table, "local_db_create", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto name, call.string_arg("name"));
    TRY_ASSIGN(auto org, call.string_arg("org"));
    return answer(local_db_create(store_of(call), emitter(call), name, org));
  });
  add(table, "local_db_move", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    // An absent parent reaches the body as an empty optional and is not an argument error.
    TRY_ASSIGN(auto parent, call.optional_string_arg("parent"));
    return answer(local_db_move(store_of(call), emitter(call), id, parent));
  });
  add(table, "local_db_trash", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    return answer(local_db_trash(store_of(call), emitter(call), id));
  });
  add(table, "local_db_restore", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    return answer(local_db_restore(store_of(call), emitter(call), id));
  });
  add(table, "local_db_purge", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    // An absent fence travels as an empty optional and not as 0, so the purge can tell "no fence"
    // from a fence of 0.
    TRY_ASSIGN(auto fence, call.optional_i64_arg("fence"));
    return answer(local_db_purge(store_of(call), emitter(call), id, fence));
  });
}

// Mirrors the database commands: trash and restore take just an id, and purge takes an id and an
// optional fence.
void add_folder_commands(ipc::CommandTable& table) {
  add(table, "local_folder_list", [](Call& call) { return answer(local_folder_list(store_of(call))); });
  add(table, "local_folder_create", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto name, call.string_arg("name"));
    TRY_ASSIGN(auto parent, call.optional_string_arg("parent"));
    return answer(local_folder_create(store_of(call), emitter(call), name, parent));
  });
  add(table, "local_folder_rename", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    TRY_ASSIGN(auto name, call.string_arg("name"));
    return answer(local_folder_rename(store_of(call), emitter(call), id, name));
  });
  add(table, "local_folder_move", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    // Optional, as in the database move, so a call that names no parent is still valid.
    TRY_ASSIGN(auto parent, call.optional_string_arg("parent"));
    return answer(local_folder_move(store_of(call), emitter(call), id, parent));
  });
  add(table, "local_folder_trash", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    return answer(local_folder_trash(store_of(call), emitter(call), id));
  });
  add(table, "local_folder_restore", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    return answer(local_folder_restore(store_of(call), emitter(call), id));
  });
  add(table, "local_folder_purge", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    TRY_ASSIGN(auto fence, call.optional_i64_arg("fence"));
    return answer(local_folder_purge(store_of(call), emitter(call), id, fence));
  });
}

// Tags are managed by id, while local_database_set_tags works from the database's side and takes
// the list of tags to set.
void add_tag_commands(ipc::CommandTable& table) {
  add(table, "local_tag_list", [](Call& call) { return answer(local_tag_list(store_of(call))); });
  add(table, "local_tag_create", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto name, call.string_arg("name"));
    TRY_ASSIGN(auto color, call.string_arg("color"));
    return answer(local_tag_create(store_of(call), emitter(call), name, color));
  });
  add(table, "local_tag_update", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    // Name and color are each optional, so a call may carry one, both or neither; the id alone is
    // required.
    TRY_ASSIGN(auto name, call.optional_string_arg("name"));
    TRY_ASSIGN(auto color, call.optional_string_arg("color"));
    return answer(local_tag_update(store_of(call), emitter(call), id, name, color));
  });
  add(table, "local_tag_delete", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    return answer(local_tag_delete(store_of(call), emitter(call), id));
  });
  add(table, "local_database_set_tags", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto database, call.string_arg("database"));
    // The list itself is required: a call without `tags` fails here, before the registry is opened
    // for it.
    TRY_ASSIGN(auto tags, call.string_list_arg("tags"));
    return answer(local_database_set_tags(store_of(call), emitter(call), database, tags));
  });
}

// The lookup refers to `call` by reference and is valid only while the handler runs. The handlers
// pass it straight to a body that finishes within the same statement; do not store it.
HeaderLookup headers_of(Call& call) {
  return [&call](std::string_view name) { return call.header(name); };
}

// The uploads take their names from headers because the request body is occupied by the raw bytes;
// the other commands here read named arguments.
void add_research_commands(ipc::CommandTable& table) {
  add(table, "local_mutate", [](Call& call) -> CommandResult {
    // The fields are filled one by one, and the first argument that fails ends the handler with
    // the mutation never started. `db`, `fnName` and `args` are required, the other three may be
    // absent.
    MutateCall mutate;
    TRY_ASSIGN(mutate.db, call.string_arg("db"));
    TRY_ASSIGN(mutate.fn_name, call.string_arg("fnName"));
    TRY_ASSIGN(mutate.args, call.json_arg("args"));
    TRY_ASSIGN(mutate.silent, call.optional_bool_arg("silent"));
    TRY_ASSIGN(mutate.step, call.optional_string_arg("step"));
    TRY_ASSIGN(mutate.agent, call.optional_string_arg("agent"));
    return answer(local_mutate(store_of(call), emitter(call), mutate));
  });
  add(table, "local_media_put", [](Call& call) -> CommandResult {
    // The raw body is passed on as the call gives it, without a check here; judging it is left to
    // the body function.
    return answer(local_media_put(store_of(call), headers_of(call), call.raw_body()));
  });
  add(table, "local_media_put_keyed", [](Call& call) -> CommandResult {
    return answer(local_media_put_keyed(store_of(call), headers_of(call), call.raw_body()));
  });
  add(table, "local_media_get_bytes", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto db, call.string_arg("db"));
    TRY_ASSIGN(auto key, call.string_arg("key"));
    // Sends the bytes themselves, unlike local_media_file, which answers in JSON for the same db
    // and key.
    return answer_bytes(local_media_get_bytes(store_of(call), db, key));
  });
  add(table, "local_media_file", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto db, call.string_arg("db"));
    TRY_ASSIGN(auto key, call.string_arg("key"));
    return answer(local_media_file(store_of(call), db, key));
  });
}

void add_research_file_commands(ipc::CommandTable& table) {
  // An export reads the database on a connection and snapshot of its own and streams
  // the archive out: it runs beside the other store commands. With `fileName` it is
  // written to the file the user picks and the answer names it; without, the answer
  // is the archive's bytes.
  table.add("local_db_export_bundle", ipc::ExecMode::Async, [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto id, call.string_arg("id"));
    TRY_ASSIGN(auto file_name, call.optional_string_arg("fileName"));
    if (!file_name) return answer_file(local_db_export_bundle(store_of(call), id));
    // Looked up on each call and null when no dialogs were registered. The command then fails with
    // an error, while an export without `fileName` works without dialogs.
    auto dialogs = call.app().state_ptr<framework::FileDialogs>();
    if (!dialogs) return answer(base::Err(StoreError::io("file dialogs are not available")));
    return answer(local_db_export_bundle_to_file(store_of(call), id, *dialogs, *file_name));
  });
  // An import streams a whole archive into a new file, a connection of its own: it
  // runs beside the other store commands instead of holding up their thread.
  table.add("local_db_import_bundle", ipc::ExecMode::Async, [](Call& call) -> CommandResult {
    // A long list was spooled to a file while the call was read: imported in place.
    TRY_ASSIGN(auto bytes, call.byte_source_arg("bytes"));
    // A short list is still in memory and becomes an ArchiveSource on its way into the import;
    // both branches then run the same import.
    if (!bytes.spooled) return answer(local_db_import_bundle(store_of(call), emitter(call), bytes.bytes));
    // The archive is read through the spooled file's own descriptor, so `bytes` must stay in scope
    // until the import has returned.
    auto archive = bundle::ArchiveSource::open_descriptor(bytes.spooled->file.fd());
    if (!archive.ok()) return answer(base::Err(archive.error()));
    return answer(local_db_import_bundle(store_of(call), emitter(call), *archive));
  });
  // Synchronous: it answers at once, while the imports it stops are still running.
  add(table, "local_db_import_cancel", [](Call& call) -> CommandResult {
    return answer(local_db_import_cancel(store_of(call)));
  });
  // Asynchronous for a second reason besides the length of an import: the body waits for the
  // user's choice, which would otherwise hold the serial command thread for as long as the dialog
  // is open.
  table.add("local_db_import_pick", ipc::ExecMode::Async, [](Call& call) -> CommandResult {
    auto dialogs = call.app().state_ptr<framework::FileDialogs>();
    if (!dialogs) return answer(base::Err(StoreError::io("file dialogs are not available")));
    return answer(local_db_import_pick(store_of(call), emitter(call), *dialogs));
  });
}

// The one place that fixes where skill files live: the `skills` folder below the store's root. The
// skill bodies get this path and never see the store state.
std::filesystem::path skills_of(Call& call) { return store_of(call).root() / "skills"; }

// No emitter is passed to these commands: skill files are plain files on disk, and changing them
// announces nothing.
void add_skill_commands(ipc::CommandTable& table) {
  add(table, "skill_file_put", [](Call& call) -> CommandResult {
    // The skill and the path travel in headers, since the body is the file's content.
    return answer(skill_file_put(skills_of(call), headers_of(call), call.raw_body()));
  });
  add(table, "skill_file_get", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto skill, call.string_arg("skill"));
    TRY_ASSIGN(auto path, call.string_arg("path"));
    return answer_bytes(skill_file_get(skills_of(call), skill, path));
  });
  add(table, "skill_file_delete", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto skill, call.string_arg("skill"));
    TRY_ASSIGN(auto path, call.string_arg("path"));
    return answer(skill_file_delete(skills_of(call), skill, path));
  });
  // Despite the plural name it clears one skill per call, the one named by `skill`.
  add(table, "skill_files_delete_all", [](Call& call) -> CommandResult {
    TRY_ASSIGN(auto skill, call.string_arg("skill"));
    return answer(skills_delete_all(skills_of(call), skill));
  });
  add(table, "skill_file_keys", [](Call& call) -> CommandResult {
    // There is no error to translate: a skills folder that cannot be listed yields an empty array.
    return ipc::CommandOutput(Json(skill_file_keys(skills_of(call))));
  });
}

}  // namespace

// Fills the table only and touches no state, as each handler looks the store up when it is called.
// No command name appears in two of the groups, so each group can be changed alone.
void register_commands(ipc::CommandTable& table) {
  add_research_file_commands(table);
  add_skill_commands(table);
  add_app_commands(table);
  add_research_commands(table);
  add_database_commands(table);
  add_folder_commands(table);
  add_tag_commands(table);
}

base::Result<void, std::string> register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs) {
  auto state = state::new_store_state(dirs.local / "store");
  // The state is moved in and handed back, so the start-up pass has it to itself.
  state = state::reset_stale_columnar_caches(std::move(state), dirs.local / "columnar");
  // Comes last on purpose: commands find the state through the app, so none can reach it before
  // the cache pass has finished.
  app.manage(std::move(state));
  return base::Ok();
}

}  // namespace store::commands
