#include "columnar/attribute_store.h"

#include <system_error>

#include "columnar/columnar_log.h"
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

bool cached_file_intact(const std::filesystem::path& generation_dir, const std::string& attribute,
                        const AttributeMeta& member) {
  if (member.empty) return true;
  std::error_code ec;
  auto size = std::filesystem::file_size(entry_file(generation_dir, attribute), ec);
  return !ec && size == member.size;
}

CacheResult<std::optional<std::vector<std::uint8_t>>> read_cached_column(const std::filesystem::path& generation_dir,
                                                                         const std::string& attribute,
                                                                         const AttributeMeta& member) {
  TRY_ASSIGN(auto text, read_optional_file(entry_file(generation_dir, attribute)));
  if (!text) return std::optional<std::vector<std::uint8_t>>();
  if (text->size() != member.size) {
    log().warn("columnar cached column {} in {} is damaged: {} bytes, {} recorded", attribute,
               generation_dir.string(), text->size(), member.size);
    return std::optional<std::vector<std::uint8_t>>();
  }
  return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(text->begin(), text->end()));
}

}  // namespace columnar
