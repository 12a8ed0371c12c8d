// Files and derived JSON companions stored in a research database's `media` table by
// key. Media rows are not journaled: writing them never joins an undo operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

struct MediaFile {
  std::string name;
  std::string mime;
  std::vector<uint8_t> bytes;
};

// The one-row read of "SELECT bytes FROM media WHERE key = ?1": none when no row has
// the key; any other failure (a locked or damaged file, a non-blob column) is an error,
// so callers never report a failing file as a missing item.
Result<std::optional<std::vector<uint8_t>>> query_media_bytes(sqlite::Statement& statement, std::string_view key);
Result<std::optional<std::vector<uint8_t>>> media_bytes(ResearchDbConnection& db, std::string_view key);

// Upsert of a keyed JSON companion; only keys ending with ".layout.json" or ".md.json".
// An existing key keeps its created_at and hash.
Result<void> media_put_keyed(ResearchDbConnection& db, std::string_view key, std::string_view name,
                             std::string_view mime, const std::vector<uint8_t>& bytes);

// Name, type and bytes of an item; none when no row has the key.
Result<std::optional<MediaFile>> get_media_file(ResearchDbConnection& db, std::string_view key);

// Stores an upload under a new key; returns the key.
Result<std::string> insert_media(ResearchDbConnection& db, std::string_view name, std::string_view mime,
                                 const std::vector<uint8_t>& bytes, const std::optional<std::string>& hash);

}  // namespace store::localdb
