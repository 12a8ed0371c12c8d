// JSON forms of the registry records, keys in the order the interface expects.
// `parent` and `deletedAt` are left out when absent, never written as null.
#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "store/registry/entries.h"

namespace store::registry {

nlohmann::ordered_json serialize_database_counts(const DatabaseCounts& counts);
nlohmann::ordered_json serialize_database_entry(const DatabaseEntry& entry);
nlohmann::ordered_json serialize_folder_entry(const FolderEntry& entry);
nlohmann::ordered_json serialize_tag_entry(const TagEntry& entry);

template <typename Entry, typename Write>
nlohmann::ordered_json serialize_list(const std::vector<Entry>& entries, Write write) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& entry : entries) out.push_back(write(entry));
  return out;
}

}  // namespace store::registry
