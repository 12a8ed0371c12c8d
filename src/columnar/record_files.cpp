/*
 * Reads and writes the JSON record files of the cache. Reads go through read_optional_file and
 * then a parser; a damaged file that could be set aside comes back as none, like an absent one,
 * while I/O errors are returned. Writes turn the record into text and hand it to
 * write_file_atomically. update_generation_meta and promote_generation build on these as read,
 * change, write, and the former holds the generation's meta lock throughout.
 */
#include "columnar/record_files.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "columnar/columnar_log.h"
#include "columnar/atomic_write.h"

namespace columnar {
namespace {

// A record file that does not parse would fail every command that reads it, for good:
// it is set aside under the suffix (the latest damaged copy kept for a look) and reads
// as missing, so that it is written anew.
template <typename T>
CacheResult<std::optional<T>> read_record_file(const std::filesystem::path& path,
                                               base::Result<T, std::string> (*parse)(std::string_view),
                                               bool* set_aside = nullptr) {
  // An I/O error returns here, before any renaming: only text that was read and failed to parse is
  // set aside.
  TRY_ASSIGN(auto text, read_optional_file(path));
  if (!text) return std::optional<T>();
  auto parsed = parse(*text);
  if (parsed.ok()) return std::optional<T>(std::move(parsed).value());
  if (set_aside) *set_aside = true;
  std::filesystem::path aside = path;
  // += extends the file name, giving "state.json.corrupt" beside the original; /= would make a
  // path below it.
  aside += kCorruptSuffix;
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  // Another reader may have set it aside first; a file that can be neither read nor
  // moved stays an error.
  std::error_code exists_ec;
  if (ec && std::filesystem::exists(path, exists_ec)) return base::Err(ColumnarError::io(parsed.error()));
  log().warn("columnar record file {} is damaged ({}); set aside as {}", path.string(), parsed.error(),
             aside.filename().string());
  return std::optional<T>();
}

}  // namespace

CacheResult<std::optional<std::string>> read_optional_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) {
    // Only "no such file" counts as missing. Taking another failure for that would let a caller
    // start a new record over one that exists but cannot be reached.
    if (ec && ec != std::errc::no_such_file_or_directory) return base::Err(ColumnarError::io(ec.message()));
    return std::optional<std::string>();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Err(ColumnarError::io(std::error_code(errno, std::generic_category()).message()));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return base::Err(ColumnarError::io("read failed: " + path.string()));
  return std::optional<std::string>(std::move(text));
}

CacheResult<DbState> read_db_state(const std::filesystem::path& root, std::string_view database) {
  TRY_ASSIGN(auto state, read_record_file<DbState>(root / std::string(database) / kStateFile, parse_db_state));
  return state.value_or(DbState{});
}

CacheResult<DbStateRead> read_db_state_noting_loss(const std::filesystem::path& root, std::string_view database) {
  const std::filesystem::path path = root / std::string(database) / kStateFile;
  DbStateRead out;
  // A read error is returned as such and not as lost: the file may still name the generations in
  // use.
  TRY_ASSIGN(auto state, read_record_file<DbState>(path, parse_db_state, &out.lost));
  if (state) {
    out.state = *state;
    return out;
  }
  // Damaged and set aside, or gone (deleted by hand, lost with a folder restored
  // without it): either way it no longer says which generations are in use.
  out.lost = true;
  return out;
}

CacheResult<void> write_db_state(const std::filesystem::path& root, std::string_view database, const DbState& state) {
  return write_file_atomically(root / std::string(database) / kStateFile, db_state_text(state));
}

CacheResult<std::optional<ManifestSnapshot>> read_manifest_snapshot(const std::filesystem::path& generation_dir) {
  return read_record_file<ManifestSnapshot>(generation_dir / kManifestFile, parse_manifest_snapshot);
}

CacheResult<void> write_manifest_snapshot(const std::filesystem::path& generation_dir,
                                          const ManifestSnapshot& snapshot) {
  return write_file_atomically(generation_dir / kManifestFile, manifest_snapshot_text(snapshot));
}

CacheResult<std::optional<GenerationMeta>> read_generation_meta(const std::filesystem::path& generation_dir) {
  return read_record_file<GenerationMeta>(generation_dir / kMetaFile, parse_generation_meta);
}

CacheResult<void> write_generation_meta(const std::filesystem::path& generation_dir, const GenerationMeta& meta) {
  return write_file_atomically(generation_dir / kMetaFile, generation_meta_text(meta));
}

CacheResult<GenerationMeta> update_generation_meta(GenerationGuards& guards,
                                                   const std::filesystem::path& generation_dir,
                                                   std::int64_t export_version,
                                                   const std::function<void(GenerationMeta&)>& change) {
  auto lock = guards.meta_lock(generation_dir);
  // lock owns the mutex and is declared first, so it is released only after held has unlocked it.
  std::lock_guard held(*lock);
  TRY_ASSIGN(auto on_disk, read_generation_meta(generation_dir));
  GenerationMeta meta = on_disk ? std::move(*on_disk) : new_generation_meta(export_version);
  const bool was_complete = meta.complete;
  // change runs with the meta lock held, so it must not call update_generation_meta for the same
  // folder: the mutex is not recursive.
  change(meta);
  // was_complete was saved before change ran, so it wins even if change replaces the whole meta:
  // true on disk and false from change writes true.
  meta.complete = meta.complete || was_complete;
  TRY_VOID(write_generation_meta(generation_dir, meta));
  return meta;
}

CacheResult<DbState> promote_generation(const std::filesystem::path& root, std::string_view database,
                                        std::int64_t export_version) {
  TRY_ASSIGN(DbState state, read_db_state(root, database));
  // Without this return, promoting 7 while 7 is current would make 7 its own previous and lose the
  // real one, say 6.
  if (state.current_version == export_version) return state;
  // The old current must be copied before it is overwritten. From current 7 and previous 6,
  // promoting 8 gives 8 and 7, and 6 is no longer named.
  state.previous_version = state.current_version;
  state.current_version = export_version;
  TRY_VOID(write_db_state(root, database, state));
  return state;
}

}  // namespace columnar
