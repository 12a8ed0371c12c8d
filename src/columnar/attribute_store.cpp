#include "columnar/attribute_store.h"

#include <system_error>

#include "columnar/atomic_write.h"
#include "columnar/record_files.h"
#include "store/common/clock.h"

namespace columnar {
namespace {

CacheResult<void> record_member(GenerationGuards& guards, const std::filesystem::path& generation_dir,
                                GenerationMeta& meta, const std::string& attribute, AttributeMeta member) {
  meta.attributes.insert_or_assign(attribute, member);
  auto written = update_generation_meta(guards, generation_dir, meta.export_version,
                                        [&](GenerationMeta& on_disk) { on_disk.attributes.insert_or_assign(attribute, member); });
  if (!written.ok()) return base::Err(std::move(written).error());
  return base::Ok();
}

}  // namespace

CacheResult<void> store_attribute_bytes(GenerationGuards& guards, const std::filesystem::path& generation_dir,
                                        GenerationMeta& meta, const std::string& attribute, const std::string& key,
                                        std::span<const std::uint8_t> bytes, const std::optional<std::string>& etag) {
  TRY_VOID(write_file_atomically(entry_file(generation_dir, attribute), bytes));
  return record_member(guards, generation_dir, meta, attribute,
                       AttributeMeta{key, etag, store::now_unix_ms(), bytes.size(), false});
}

CacheResult<void> record_empty_attribute(GenerationGuards& guards, const std::filesystem::path& generation_dir,
                                         GenerationMeta& meta, const std::string& attribute, const std::string& key) {
  std::error_code ignored;
  std::filesystem::remove(entry_file(generation_dir, attribute), ignored);
  return record_member(guards, generation_dir, meta, attribute,
                       AttributeMeta{key, std::nullopt, store::now_unix_ms(), 0, true});
}

}  // namespace columnar
