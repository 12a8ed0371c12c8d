// Bounded reading of an in-memory zip archive over libzip.
#include "store/bundle/zip_reader.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "store/bundle/limits.h"

namespace store::bundle {
namespace {

constexpr std::size_t kReadChunkBytes = std::size_t{1} << 16;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

StoreError not_research_file() { return StoreError::io(std::string(kNotResearchFile)); }
StoreError too_large() { return StoreError::io(std::string(kTooLarge)); }

// Reads one entry whole. `budget` is what the archive may still inflate to.
base::Result<Bytes, StoreError> read_entry(zip_t* archive, zip_uint64_t index, uint64_t declared, uint64_t compressed,
                                           const ZipReadLimits& limits, uint64_t& budget) {
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, 0));
  if (!file) return base::Err(not_research_file());
  const uint64_t ratio_cap = compressed * limits.max_inflate_ratio;
  // Room for the declared size up front, so that large attachments are not copied as
  // the buffer grows; a declared size is only believed as far as the bounds allow.
  Bytes out(std::min({declared, budget, std::max(ratio_cap, limits.ratio_free_bytes)}) + 1);
  std::size_t filled = 0;
  while (true) {
    if (filled == out.size()) out.resize(out.size() + std::max<std::size_t>(out.size() / 2, kReadChunkBytes));
    zip_int64_t read = zip_fread(file.get(), out.data() + filled, out.size() - filled);
    if (read < 0) return base::Err(StoreError::io(zip_file_strerror(file.get())));
    if (read == 0) break;
    auto n = static_cast<uint64_t>(read);
    if (n > budget) return base::Err(too_large());
    budget -= n;
    filled += static_cast<std::size_t>(n);
    if (filled > limits.ratio_free_bytes && filled > ratio_cap) return base::Err(too_large());
  }
  out.resize(filled);
  return out;
}

}  // namespace

ZipReadLimits import_limits() { return {kMaxArchiveEntries, kMaxUnpackedBytes, kMaxInflateRatio, kRatioFreeBytes}; }

base::Result<void, StoreError> read_zip_entries(std::span<const uint8_t> bytes, const ZipEntryVisitor& visit,
                                                const ZipReadLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return base::Err(not_research_file());
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);  // not taken over by a failed open
    return base::Err(not_research_file());
  }
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return base::Err(not_research_file());
  if (count > limits.max_entries) return base::Err(too_large());
  uint64_t budget = limits.max_unpacked_bytes;
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    // The guessed encoding: UTF-8 when flagged or valid, code page 437 otherwise.
    const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    if (!raw_name) return base::Err(not_research_file());
    std::string name(raw_name);
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0) return base::Err(not_research_file());
    // A declared compressed size beyond the archive itself is a lie; the ratio is taken
    // against what the entry can really hold.
    uint64_t compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    compressed = std::min<uint64_t>(compressed, bytes.size());
    uint64_t declared = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    TRY_ASSIGN(Bytes content, read_entry(archive.get(), index, declared, compressed, limits, budget));
    TRY_VOID(visit(name, std::move(content)));
  }
  return base::Ok();
}

}  // namespace store::bundle
