/*
 * Answers a read of one column from the cache if it can, and otherwise downloads, checks and
 * stores it before returning the bytes. The generation guard and the column's lock are taken
 * before the metadata is read and held to the end, so a second reader of the same column waits and
 * then finds what the first one stored.
 */
#include "columnar/commands/columnar_get_column.h"

#include <mutex>

#include "columnar/attribute_store.h"
#include "columnar/fetch/fetch_column.h"
#include "columnar/fetch/validate_zlib.h"
#include "columnar/record_files.h"

namespace columnar::commands {

CacheResult<std::vector<std::uint8_t>> columnar_get_column(ColumnarState& state, const ColumnRead& read) {
  TRY_VOID(check_path_segment(read.database));
  TRY_VOID(check_path_segment(read.attribute));
  const auto dir = generation_dir(state.root(), read.database, read.export_version);
  // Keeps a collection that uses the same guards from removing this generation while it is read or
  // filled.
  auto in_flight = state.guards().enter(read.database, read.export_version);
  auto mutex = state.column_locks().get(
      ColumnarState::column_lock_key(read.database, read.export_version, read.attribute));
  std::lock_guard held(*mutex);

  TRY_ASSIGN(auto on_disk, read_generation_meta(dir));
  GenerationMeta meta = on_disk ? std::move(*on_disk) : new_generation_meta(read.export_version);
  auto cached = meta.attributes.find(read.attribute);
  // A fresh read skips the cached answer, a recorded empty one included, but still stores what it
  // fetches.
  if (cached != meta.attributes.end() && !read.fresh) {
    if (cached->second.empty) return base::Err(ColumnarError::empty());
    TRY_ASSIGN(auto bytes, read_cached_column(dir, read.attribute, cached->second));
    // A missing or damaged file is fetched again, like a column never cached.
    if (bytes) return std::move(*bytes);
  }
  if (!read.url) {
    // A device-local column comes from no storage: only a rebuild brings it back.
    if (read.key.starts_with(kLocalKeyPrefix)) state.request_local_rebuild(read.database);
    return base::Err(ColumnarError::offline(read.attribute));
  }
  // No etag is sent, so the request is unconditional and a 304 below counts as an error.
  TRY_ASSIGN(auto outcome, fetch::fetch_column(state.client(), *read.url, std::nullopt, read.attribute, nullptr));
  if (auto* fetched = std::get_if<fetch::Fetched>(&outcome)) {
    // Checked before storing, so bytes that fail never replace the cached column.
    if (!fetch::validate_zlib(fetched->bytes)) {
      return base::Err(ColumnarError::http(200, "zlib validation failed for " + read.attribute));
    }
    TRY_VOID(store_attribute_bytes(state.guards(), dir, meta, read.attribute, read.key, fetched->bytes, fetched->etag));
    return std::move(fetched->bytes);
  }
  if (std::holds_alternative<fetch::NotFound>(outcome)) {
    // Recorded so that the next read that is not fresh answers empty without a request.
    TRY_VOID(record_empty_attribute(state.guards(), dir, meta, read.attribute, read.key));
    return base::Err(ColumnarError::empty());
  }
  if (std::holds_alternative<fetch::NotModified>(outcome)) {
    return base::Err(ColumnarError::http(304, "unexpected 304 for " + read.attribute));
  }
  return base::Err(ColumnarError::url_expired());
}

}  // namespace columnar::commands
