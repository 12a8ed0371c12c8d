// Media rows by key.
#include "store/localdb/media.h"

#include <fmt/format.h>

#include "store/common/clock.h"
#include "store/common/new_id.h"

namespace store::localdb {
namespace {

// Reads and writes files in the media table by key. Reads return an empty optional when no row
// matches. Writes come in two forms: media_put_keyed replaces the content under a key the caller
// chose, limited to two suffixes, while insert_media makes a fresh key and hands it back.
constexpr std::string_view kSelectBytes = "SELECT bytes FROM media WHERE key = ?1";
constexpr std::string_view kSelectRow = "SELECT name, mime, bytes FROM media WHERE key = ?1";

bool ends_with(std::string_view text, std::string_view suffix) {
  // The length test must come first: for a text shorter than the suffix the subtraction wraps and
  // substr throws.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The column indexes follow the order in kSelectRow, so a change to one needs the same change in
// the other.
Result<MediaFile> read_row(const sqlite::Row& row) {
  MediaFile file;
  TRY_ASSIGN(file.name, row.text(0));
  TRY_ASSIGN(file.mime, row.text(1));
  TRY_ASSIGN(file.bytes, row.blob(2));
  return file;
}

}  // namespace

Result<std::optional<std::vector<uint8_t>>> query_media_bytes(sqlite::Statement& statement, std::string_view key) {
  // The caller owns the statement and can prepare it once to look up many keys; media_bytes
  // prepares one for a single lookup.
  return statement.query_optional({key}, [](const sqlite::Row& row) { return row.blob(0); });
}

Result<std::optional<std::vector<uint8_t>>> media_bytes(ResearchDbConnection& db, std::string_view key) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare(kSelectBytes));
  return query_media_bytes(statement, key);
}

Result<void> media_put_keyed(ResearchDbConnection& db, std::string_view key, std::string_view name,
                             std::string_view mime, const std::vector<uint8_t>& bytes) {
  // Checked before anything is written, so a refused key leaves the table untouched.
  if (!ends_with(key, ".layout.json") && !ends_with(key, ".md.json")) {
    return base::Err(
        StoreError::io(fmt::format("media_put_keyed only accepts .layout.json or .md.json keys, got {}", key)));
  }
  int64_t now = now_unix_ms();
  // The time is used only when the row is new, as the conflict branch does not set created_at.
  // Neither branch names hash, so a new row starts with NULL there.
  TRY_VOID(db.execute(
      "INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, ?2, ?3, ?4, ?5)\n"
      "ON CONFLICT(key) DO UPDATE SET name = ?2, mime = ?3, bytes = ?4",
      {key, name, mime, bytes, now}));
  return base::Ok();
}

Result<std::optional<MediaFile>> get_media_file(ResearchDbConnection& db, std::string_view key) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare(kSelectRow));
  return statement.query_optional({key}, read_row);
}

Result<std::string> insert_media(ResearchDbConnection& db, std::string_view name, std::string_view mime,
                                 const std::vector<uint8_t>& bytes, const std::optional<std::string>& hash) {
  std::string key = new_id();
  // There is no conflict clause, so a key already in use makes the insert fail instead of
  // overwriting another file.
  TRY_VOID(db.execute("INSERT INTO media (key, name, mime, bytes, created_at, hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                      {key, name, mime, bytes, now_unix_ms(), hash}));
  return key;
}

}  // namespace store::localdb
