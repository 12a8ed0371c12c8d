// The registry's listing records: what the interface shows of databases, folders, tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store::registry {

// Plain value records for the registry's databases, folders and tags, passed from the listing
// queries to the JSON writers. Databases and folders point to their folder by id through parent,
// while a tag holds the ids of its databases.
struct DatabaseCounts {
  int64_t patent = 0;
  int64_t product = 0;
  int64_t paper = 0;
  int64_t standard = 0;
  bool operator==(const DatabaseCounts&) const = default;
};

struct DatabaseEntry {
  std::string id;
  std::string name;
  bool pinned = false;
  DatabaseCounts counts;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<std::string> parent;
  // Empty means live; otherwise the stamp of the trash action, which a folder shares with what was
  // trashed along with it.
  std::optional<int64_t> deleted_at;
  bool operator==(const DatabaseEntry&) const = default;
};

struct FolderEntry {
  std::string id;
  std::string name;
  std::optional<std::string> parent;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> deleted_at;
  bool operator==(const FolderEntry&) const = default;
};

struct TagEntry {
  std::string id;
  std::string name;
  std::string color;
  std::vector<std::string> databases;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  bool operator==(const TagEntry&) const = default;
};

}  // namespace store::registry
