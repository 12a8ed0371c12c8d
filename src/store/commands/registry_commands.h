// Bodies of the registry commands: listings, databases, folders and tags. Each runs its
// store routine and, after a success (whatever it changed), announces the change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/commands/app_commands.h"
#include "store/commands/store_changed.h"

namespace store::commands {

// Declares the bodies behind the registry commands, free of IPC types: they take the store state
// and plain arguments and return JSON or a store error. Listings only read; the others also take
// an emitter, which they call once after a success and never after a failure. An empty emitter is
// accepted and means that nobody is told.
JsonResult local_db_list(state::StoreState& state);
JsonResult local_folder_list(state::StoreState& state);
JsonResult local_tag_list(state::StoreState& state);

// Answers the new database entry, whose id is also the one in the notice.
JsonResult local_db_create(state::StoreState& state, const ChangeEmitter& emit, std::string_view name,
                           std::string_view org);
JsonResult local_db_move(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                         const std::optional<std::string>& parent);
// Answers {"deletedAt": stamp}; the matching restore answers {"moved": true or false}.
JsonResult local_db_trash(state::StoreState& state, const ChangeEmitter& emit, std::string_view id);
JsonResult local_db_restore(state::StoreState& state, const ChangeEmitter& emit, std::string_view id);
// An empty `fence` is passed on to the purge as it is, distinct from 0.
JsonResult local_db_purge(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                          std::optional<int64_t> fence);

// Folder changes are announced as registry changes without a database id.
JsonResult local_folder_create(state::StoreState& state, const ChangeEmitter& emit, std::string_view name,
                               const std::optional<std::string>& parent);
JsonResult local_folder_rename(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                               std::string_view name);
JsonResult local_folder_move(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                             const std::optional<std::string>& parent);
JsonResult local_folder_trash(state::StoreState& state, const ChangeEmitter& emit, std::string_view id);
JsonResult local_folder_restore(state::StoreState& state, const ChangeEmitter& emit, std::string_view id);
JsonResult local_folder_purge(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                              std::optional<int64_t> fence);

JsonResult local_tag_create(state::StoreState& state, const ChangeEmitter& emit, std::string_view name,
                            std::string_view color);
// Either option may be empty; both are handed to the registry unchanged.
JsonResult local_tag_update(state::StoreState& state, const ChangeEmitter& emit, std::string_view id,
                            const std::optional<std::string>& name, const std::optional<std::string>& color);
JsonResult local_tag_delete(state::StoreState& state, const ChangeEmitter& emit, std::string_view id);
// Its notice names no database, unlike those of the local_db commands.
JsonResult local_database_set_tags(state::StoreState& state, const ChangeEmitter& emit,
                                   std::string_view database, const std::vector<std::string>& tags);

}  // namespace store::commands
