// The dialogs wait for the user: save_file and save_stream_open show them from the
// blocking pool, and take the stream's lock only once the dialog has closed.
#include "commands/files/save_commands.h"

#include <cctype>

#include "platform/files/part_files.h"

namespace commands::files {
namespace {

constexpr std::string_view kFileScheme = "file://";

CommandError unusable() { return CommandError::of(CommandError::Kind::UnusableSavePath); }

constexpr const char* kNoDialogs = "no file dialog is available";

// Three outcomes: an error when the dialog fails or its answer is no usable local path, an empty
// optional when the user cancels, and otherwise the path to write. Callers have to test for the
// empty optional before they use it.
base::Result<std::optional<std::filesystem::path>, CommandError> ask_for_target(framework::FileDialogs& dialogs,
                                                                                const std::string& file_name) {
  framework::SaveFileOptions options;
  options.suggested_name = file_name;
  options.confirm_overwrite = true;
  auto picked = dialogs.pick_save_file(options);
  if (!picked.ok()) return base::Err(CommandError::framework(picked.error()));
  if (!*picked) return std::optional<std::filesystem::path>{};
  TRY_ASSIGN(auto path, dialog_path_to_local_path(**picked));
  return std::optional<std::filesystem::path>(std::move(path));
}

// Consumes the resolver: after this call the caller must not answer again, which is why every use
// returns at once.
void reject(framework::InvokeResolver& resolver, const CommandError& error) {
  std::move(resolver).reject(to_ipc_error(error).dump());
}

// Unwraps two layers. The outer result tells whether the pool job ran to its end, and its failure
// becomes SaveTaskFailed; the inner one is the command's own, whose error keeps its text. A plain
// false is no error: it means the user cancelled.
void answer_bool(framework::InvokeResolver& resolver,
                 base::Result<base::Result<bool, CommandError>, framework::JoinError> joined) {
  if (!joined.ok()) return reject(resolver, CommandError::of(CommandError::Kind::SaveTaskFailed));
  if (!joined->ok()) return reject(resolver, joined->error());
  std::move(resolver).resolve_json(joined->value());
}

// For commands without a value: success is answered as JSON null.
ipc::CommandResult unit_or_error(const base::Result<void, CommandError>& result) {
  if (!result.ok()) return base::Err(to_ipc_error(result.error()));
  return ipc::CommandOutput(nlohmann::ordered_json(nullptr));
}

// Arguments and dialogs are checked before the job is queued, so those failures are answered
// without showing a dialog.
void save_stream_open_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto name = call.string_arg("fileName");
  if (!name.ok()) return std::move(resolver).reject(name.error().dump());
  auto dialogs = call.app().state_ptr<framework::FileDialogs>();
  auto state = call.app().state_ptr<SaveStreamState>();
  if (!dialogs) return reject(resolver, CommandError::framework(kNoDialogs));
  // The job holds shared pointers and its own copy of the name, because it can outlast this call.
  // The resolver goes to the completion callback, which answers exactly once, whether or not the
  // job succeeded.
  call.app().runtime().spawn_blocking(
      [dialogs, state, name = std::move(*name)] { return save_stream_open(*dialogs, *state, name); },
      [resolver = std::move(resolver)](auto joined) mutable { answer_bool(resolver, std::move(joined)); });
}

// Both arguments are read before the dialog opens, so a malformed call never asks the user for a
// file.
void save_file_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto name = call.string_arg("fileName");
  if (!name.ok()) return std::move(resolver).reject(name.error().dump());
  auto data = call.bytes_arg("data");
  if (!data.ok()) return std::move(resolver).reject(data.error().dump());
  auto dialogs = call.app().state_ptr<framework::FileDialogs>();
  if (!dialogs) return reject(resolver, CommandError::framework(kNoDialogs));
  call.app().runtime().spawn_blocking(
      [dialogs, name = std::move(*name), data = std::move(*data)] {
        // The view points into the bytes the job itself captured, which live until save_file
        // returns.
        return save_file(*dialogs, name, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      },
      [resolver = std::move(resolver)](auto joined) mutable { answer_bool(resolver, std::move(joined)); });
}

}  // namespace

// A plain path is taken unchanged unless it is empty. Anything else is treated as a URL: its host
// is checked first, then the framework turns it into a path, and whatever it can't convert becomes
// UnusableSavePath.
base::Result<std::filesystem::path, CommandError> dialog_path_to_local_path(const framework::PickedFile& picked) {
  if (picked.kind == framework::PickedFile::Kind::Path) {
    if (picked.value.empty()) return base::Err(unusable());
    return std::filesystem::path(picked.value);
  }
  // Only a local file URL names a file this program can write; a network share is
  // not reached through it.
  std::string_view uri = picked.value;
  // substr stops at the end of a shorter string, so a URL of fewer than seven characters just
  // fails the comparison.
  std::string lowered(uri.substr(0, kFileScheme.size()));
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lowered == kFileScheme) {
    std::string_view rest = uri.substr(kFileScheme.size());
    std::string host(rest.substr(0, rest.find('/')));
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host != "localhost") return base::Err(unusable());
  }
  auto path = framework::path_from_picked(picked);
  if (!path.ok()) return base::Err(unusable());
  return std::filesystem::path(*path);
}

// The busy check comes after the dialog, since the lock isn't held while the user chooses. With a
// stream already open the dialog still appears, and SaveStreamBusy follows once a file is picked;
// of two dialogs open together, the first to take the lock gets the slot.
base::Result<bool, CommandError> save_stream_open(framework::FileDialogs& dialogs, SaveStreamState& state,
                                                  const std::string& file_name) {
  TRY_ASSIGN(auto target, ask_for_target(dialogs, file_name));
  if (!target) return false;
  std::lock_guard lock(state.mutex());
  if (state.slot()) return base::Err(CommandError::of(CommandError::Kind::SaveStreamBusy));
  // A file the user picked may be written in place where its folder refuses a part file.
  TRY_ASSIGN(auto stream, as_command_result(SaveStream::create(*target, SaveStream::InPlace::Allowed)));
  // Listed so that the next start can remove the part file if this run dies before finishing it. A
  // stream written in place is left out of the record.
  if (state.part_record() && !stream.in_place()) platform::files::record_part_file(*state.part_record(), stream.part());
  state.slot().emplace(std::move(stream));
  return true;
}

// Writes the whole file in one go without touching SaveStreamState, so it works while a save
// stream is open.
base::Result<bool, CommandError> save_file(framework::FileDialogs& dialogs, const std::string& file_name,
                                           std::string_view data) {
  TRY_ASSIGN(auto target, ask_for_target(dialogs, file_name));
  if (!target) return false;
  TRY_VOID(as_command_result(platform::files::save_whole_file(*target, data, SaveStream::InPlace::Allowed)));
  return true;
}

// The body's type is checked before the slot, so a body that isn't raw bytes gets RawBodyRequired
// even when no stream is open. The lock is held through the write, which keeps a close or abort
// from taking the stream away halfway.
base::Result<void, CommandError> save_stream_write(SaveStreamState& state, const framework::InvokeBody& body) {
  const auto* bytes = std::get_if<framework::Bytes>(&body);
  if (!bytes) return base::Err(CommandError::of(CommandError::Kind::RawBodyRequired));
  std::lock_guard lock(state.mutex());
  if (!state.slot()) return base::Err(CommandError::of(CommandError::Kind::NoSaveStream));
  return as_command_result(
      state.slot()->write(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
}

base::Result<void, CommandError> save_stream_close(SaveStreamState& state) {
  std::lock_guard lock(state.mutex());
  if (!state.slot()) return base::Err(CommandError::of(CommandError::Kind::NoSaveStream));
  // The slot is emptied before finish, so a failed finish also leaves it free for a new stream.
  // The lock stays held meanwhile, so a new stream can't take the slot until this one has ended.
  SaveStream stream = std::move(*state.slot());
  state.slot().reset();
  return as_command_result(stream.finish());
}

// Without an open stream this does nothing and reports no error, so it may be called after a close
// or twice in a row.
void save_stream_abort(SaveStreamState& state) {
  std::lock_guard lock(state.mutex());
  if (!state.slot()) return;
  state.slot()->abort();
  state.slot().reset();
}

// Works like save_stream_close, except that an empty slot is an ordinary false here and not
// NoSaveStream.
base::Result<bool, CommandError> finish_save_stream_at_exit(SaveStreamState& state) {
  std::lock_guard lock(state.mutex());
  if (!state.slot()) return false;
  SaveStream stream = std::move(*state.slot());
  state.slot().reset();
  TRY_VOID(as_command_result(stream.finish()));
  return true;
}

// Setting the record and looking at the slot happen under one lock, so no stream can open between
// the two steps. The part file of a stream that is already open is passed along, to set it apart
// from stale ones.
std::size_t start_part_record(SaveStreamState& state, const std::filesystem::path& record) {
  std::lock_guard lock(state.mutex());
  state.part_record() = record;
  std::optional<std::filesystem::path> owned;
  if (state.slot()) owned = state.slot()->part();
  return platform::files::remove_stale_part_files(record, owned, std::filesystem::file_time_type::clock::now());
}

// The two commands that show a dialog are deferred and answer later through their resolver. Write,
// close and abort return their answer directly.
void register_commands(ipc::CommandTable& table) {
  table.add_deferred("save_stream_open", ipc::ExecMode::Async, save_stream_open_body);
  table.add_deferred("save_file", ipc::ExecMode::Async, save_file_body);
  table.add("save_stream_write", ipc::ExecMode::Sync,
            [](ipc::Call& call) { return unit_or_error(save_stream_write(call.state<SaveStreamState>(), call.body())); });
  table.add("save_stream_close", ipc::ExecMode::Sync,
            [](ipc::Call& call) { return unit_or_error(save_stream_close(call.state<SaveStreamState>())); });
  table.add("save_stream_abort", ipc::ExecMode::Sync, [](ipc::Call& call) {
    save_stream_abort(call.state<SaveStreamState>());
    return ipc::CommandResult(ipc::CommandOutput(nlohmann::ordered_json(nullptr)));
  });
}

void register_state(framework::AppHandle& app) {
  // Keeps a state that is already registered, so a repeated call doesn't replace one that may hold
  // an open stream.
  if (!app.state_ptr<SaveStreamState>()) app.manage(std::make_shared<SaveStreamState>());
}

}  // namespace commands::files
