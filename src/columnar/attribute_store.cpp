/*
 * Keeps the columns of a generation as files beside its meta and checks them against that meta
 * before they are used. Storing writes the column file first and then records its size and
 * checksum; the checks later compare the file with those two values. A damaged column is treated
 * like a missing one, so a caller sees only that it has to be obtained again.
 */
#include "columnar/attribute_store.h"

#include <zlib.h>

#include <fmt/format.h>

#include <system_error>

#include "columnar/columnar_log.h"
#include "columnar/atomic_write.h"
#include "columnar/record_files.h"
#include "store/common/clock.h"

namespace columnar {
namespace {

// Sets the member in the caller's copy first, then hands update_generation_meta a change that
// touches this one attribute, so the caller's possibly older view of other members is not written
// over the disk's. If the disk update fails, the caller's copy already holds the new member.
CacheResult<void> record_member(GenerationGuards& guards, const std::filesystem::path& generation_dir,
                                GenerationMeta& meta, const std::string& attribute, AttributeMeta member) {
  meta.attributes.insert_or_assign(attribute, member);
  auto written = update_generation_meta(guards, generation_dir, meta.export_version,
                                        [&](GenerationMeta& on_disk) { on_disk.attributes.insert_or_assign(attribute, member); });
  if (!written.ok()) return base::Err(std::move(written).error());
  return base::Ok();
}

// The bytes as recorded, or why not; the first failure found.
std::optional<std::string> column_fault(std::span<const std::uint8_t> bytes, const AttributeMeta& member) {
  // The size comes first because it costs nothing, while the checksum runs over all the bytes.
  if (bytes.size() != member.size) return fmt::format("{} bytes, {} recorded", bytes.size(), member.size);
  // A member recorded without a checksum passes on its size alone.
  if (member.crc32 && column_checksum(bytes) != *member.crc32) return std::string("its checksum does not match");
  return std::nullopt;
}

// Borrows the string's buffer, so the span must not outlive `text`.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The eight zero-padded hex digits are what is stored and compared as text; another format would
// make recorded checksums stop matching. No bytes at all give "00000000".
std::string column_checksum(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32_z(0L, Z_NULL, 0);
  crc = crc32_z(crc, bytes.data(), bytes.size());
  return fmt::format("{:08x}", static_cast<std::uint32_t>(crc));
}

CacheResult<void> store_attribute_bytes(GenerationGuards& guards, const std::filesystem::path& generation_dir,
                                        GenerationMeta& meta, const std::string& attribute, const std::string& key,
                                        std::span<const std::uint8_t> bytes, const std::optional<std::string>& etag) {
  // A member recorded before its file could describe bytes that are not there yet.
  TRY_VOID(write_file_atomically(entry_file(generation_dir, attribute), bytes));
  // Size and checksum come from the bytes in memory, not from reading the file back. Zero bytes
  // stored this way still count as a column that is not marked empty.
  return record_member(guards, generation_dir, meta, attribute,
                       AttributeMeta{key, etag, store::now_unix_ms(), bytes.size(), false, column_checksum(bytes)});
}

CacheResult<void> record_empty_attribute(GenerationGuards& guards, const std::filesystem::path& generation_dir,
                                         GenerationMeta& meta, const std::string& attribute, const std::string& key) {
  // A failed removal does no harm to the check, since cached_file_intact does not look at the file
  // of an empty member.
  std::error_code ignored;
  std::filesystem::remove(entry_file(generation_dir, attribute), ignored);
  return record_member(guards, generation_dir, meta, attribute,
                       AttributeMeta{key, std::nullopt, store::now_unix_ms(), 0, true, std::nullopt});
}

bool cached_file_intact(const std::filesystem::path& generation_dir, const std::string& attribute,
                        const AttributeMeta& member) {
  if (member.empty) return true;
  const auto file = entry_file(generation_dir, attribute);
  // Asking for the size first rejects a missing or truncated file without loading it.
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size != member.size) return false;
  if (!member.crc32) return true;
  auto text = read_optional_file(file);
  // The size is compared again here, now on the bytes really read, as the file may have changed
  // since.
  return text.ok() && *text && !column_fault(bytes_of(**text), member);
}

CacheResult<std::optional<std::vector<std::uint8_t>>> read_cached_column(const std::filesystem::path& generation_dir,
                                                                         const std::string& attribute,
                                                                         const AttributeMeta& member) {
  TRY_ASSIGN(auto text, read_optional_file(entry_file(generation_dir, attribute)));
  // Missing and damaged files both give an empty optional; only the log tells them apart.
  if (!text) return std::optional<std::vector<std::uint8_t>>();
  if (auto fault = column_fault(bytes_of(*text), member)) {
    log().warn("columnar cached column {} in {} is damaged: {}", attribute, generation_dir.string(), *fault);
    return std::optional<std::vector<std::uint8_t>>();
  }
  return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(text->begin(), text->end()));
}

bool generation_intact(const std::filesystem::path& generation_dir, std::span<const std::string> attributes) {
  auto meta = read_generation_meta(generation_dir);
  // The meta must be readable, present and marked complete, in that order, as each test relies on
  // the one before. With no attributes asked for, this alone decides.
  if (!meta.ok() || !*meta || !(*meta)->complete) return false;
  for (const auto& attribute : attributes) {
    auto member = (*meta)->attributes.find(attribute);
    // The empty flag has to be tested here, because cached_file_intact accepts an empty member.
    if (member == (*meta)->attributes.end() || member->second.empty) return false;
    if (!cached_file_intact(generation_dir, attribute, member->second)) return false;
  }
  return true;
}

}  // namespace columnar
