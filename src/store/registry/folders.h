// Registry folders: the tree that research databases are arranged in, and its trash.
//
// One trash action writes one stamp into the folder, its live sub-folders and their
// live databases; restore and purge act only on what carries that stamp, so items
// trashed on their own before keep their own stamp (and are rescued to the root by a
// purge of the folder rather than deleted with it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/common/store_result.h"
#include "store/registry/entries.h"
#include "store/sqlite/connection.h"

namespace store::registry {

using sqlite::Connection;

inline constexpr std::string_view kFolderNotFound = "Target folder not found.";
inline constexpr std::string_view kFolderIntoItself = "Cannot nest a folder inside itself.";

struct RegistryChild {
  std::string id;
  std::optional<int64_t> deleted_at;
};

struct FolderPurge {
  std::optional<int64_t> stamp;  // absent for a live folder
  std::vector<std::string> databases;
};

// Fails with "Target folder not found." unless the row exists (trashed or not).
Result<void> require_folder(Connection& registry, std::string_view id);
// The same, but the row must be live.
Result<void> require_live_folder(Connection& registry, std::string_view id);
Result<int64_t> live_folder_count(Connection& registry, std::string_view id);

enum class ChildTable { Folders, Databases };
Result<std::vector<RegistryChild>> registry_children(Connection& registry, ChildTable table,
                                                     std::string_view folder);

Result<FolderEntry> insert_folder(Connection& registry, std::string_view name,
                                  const std::optional<std::string>& parent);
Result<void> rename_folder(Connection& registry, std::string_view id, std::string_view name);
Result<void> move_folder(Connection& registry, std::string_view id,
                         const std::optional<std::string>& parent);
// The folder's stamp: the given one, or the one it already carried.
Result<int64_t> trash_folder(Connection& registry, std::string_view id, int64_t stamp);
// True when the folder had to be moved to the root (its parent is gone or trashed).
Result<bool> restore_folder(Connection& registry, std::string_view id);
// Nothing when the folder is missing or the fence does not match its stamp.
Result<std::optional<FolderPurge>> collect_folder_purge(Connection& registry, std::string_view id,
                                                        std::optional<int64_t> fence);
Result<void> delete_folder(Connection& registry, std::string_view id, std::optional<int64_t> stamp);

}  // namespace store::registry
