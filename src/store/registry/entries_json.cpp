// JSON writers of the registry records.
#include "store/registry/entries_json.h"

namespace store::registry {

using nlohmann::ordered_json;

// Turns registry records into JSON objects, with the database writer nesting the one for counts.
// The ordered object type keeps insertion order, so the order of the assignments is the order of
// the keys in the output and should not be rearranged.
ordered_json serialize_database_counts(const DatabaseCounts& counts) {
  ordered_json out = ordered_json::object();
  out["patent"] = counts.patent;
  out["product"] = counts.product;
  out["paper"] = counts.paper;
  out["standard"] = counts.standard;
  return out;
}

ordered_json serialize_database_entry(const DatabaseEntry& entry) {
  ordered_json out = ordered_json::object();
  out["id"] = entry.id;
  out["name"] = entry.name;
  out["pinned"] = entry.pinned;
  out["counts"] = serialize_database_counts(entry.counts);
  out["createdAt"] = entry.created_at;
  out["updatedAt"] = entry.updated_at;
  // The optional keys come last here, whereas a folder writes its parent between name and
  // createdAt.
  if (entry.parent) out["parent"] = *entry.parent;
  if (entry.deleted_at) out["deletedAt"] = *entry.deleted_at;
  return out;
}

ordered_json serialize_folder_entry(const FolderEntry& entry) {
  ordered_json out = ordered_json::object();
  out["id"] = entry.id;
  out["name"] = entry.name;
  if (entry.parent) out["parent"] = *entry.parent;
  out["createdAt"] = entry.created_at;
  out["updatedAt"] = entry.updated_at;
  if (entry.deleted_at) out["deletedAt"] = *entry.deleted_at;
  return out;
}

ordered_json serialize_tag_entry(const TagEntry& entry) {
  ordered_json out = ordered_json::object();
  out["id"] = entry.id;
  out["name"] = entry.name;
  out["color"] = entry.color;
  // Written even when empty, so a tag without databases gives an empty array, not a missing key.
  out["databases"] = entry.databases;
  out["createdAt"] = entry.created_at;
  out["updatedAt"] = entry.updated_at;
  return out;
}

}  // namespace store::registry
