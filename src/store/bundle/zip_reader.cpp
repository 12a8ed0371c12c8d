// Bounded, streaming reading of a zip archive over libzip.
#include "store/bundle/zip_reader.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "store/bundle/limits.h"
#include "store/bundle/other_methods.h"

namespace store::bundle {
namespace {

// What one read asks of the inflater: large enough to keep libzip's call overhead
// small, small enough that a reading's own buffer never matters.
constexpr std::size_t kReadChunkBytes = std::size_t{1} << 16;
// The method number some writers give an AES-encrypted entry.
constexpr int32_t kMethodAesEncryption = 99;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

StoreError not_research_file() { return StoreError::io(std::string(kNotResearchFile)); }
StoreError too_large() { return StoreError::io(std::string(kTooLarge)); }
StoreError import_cancelled() { return StoreError::io(std::string(kImportCancelled)); }

StoreError zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  StoreError out = StoreError::io(zip_error_strerror(&error));
  zip_error_fini(&error);
  return out;
}

// A libzip source over the archive: the caller's buffer, or the file read through a
// descriptor of its own (libzip closes it with the archive).
zip_source_t* zip_source_of(const ArchiveSource& source, zip_error_t* error) {
  if (!source.is_file()) return zip_source_buffer_create(source.bytes().data(), source.bytes().size(), 0, error);
  int fd = ::dup(source.fd());
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  zip_source_t* out = zip_source_filep_create(file, 0, -1, error);
  if (!out) std::fclose(file);
  return out;
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

}  // namespace

struct ZipArchive::Impl {
  ArchiveSource source;  // kept open for as long as libzip reads it
  std::unique_ptr<zip_t, ArchiveCloser> archive;
  std::vector<Entry> entries;
  ZipReadLimits limits;
};

ZipReadLimits import_limits() {
  return {kMaxArchiveEntries, kUnboundedUnpackedBytes, kMaxInflateRatio, kRatioFreeBytes, nullptr};
}

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

const std::vector<ZipArchive::Entry>& ZipArchive::entries() const { return impl_->entries; }
const ZipReadLimits& ZipArchive::limits() const { return impl_->limits; }

Result<ZipArchive> ZipArchive::open(const ArchiveSource& archive_source,
                                                      const ZipReadLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_of(archive_source, &error);
  if (!source) {
    zip_error_fini(&error);
    return base::Err(not_research_file());
  }
  auto impl = std::make_unique<Impl>(Impl{archive_source, nullptr, {}, limits});
  impl->archive.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!impl->archive) {
    zip_source_free(source);  // not taken over by a failed open
    return base::Err(not_research_file());
  }
  zip_t* archive = impl->archive.get();
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return base::Err(not_research_file());
  if (count > limits.max_entries) return base::Err(too_large());
  impl->entries.reserve(static_cast<std::size_t>(count));
  uint64_t declared_total = 0;
  std::map<std::string, int> seen;
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    // The guessed encoding: UTF-8 when flagged or valid, code page 437 otherwise.
    const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (!raw_name) return base::Err(not_research_file());
    std::string name(raw_name);
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) return base::Err(not_research_file());
    // A declared compressed size beyond the archive itself is a lie; the ratio is taken
    // against what the entry can really hold.
    uint64_t compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    uint64_t declared = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    int32_t method = (stat.valid & ZIP_STAT_COMP_METHOD) ? stat.comp_method : ZIP_CM_STORE;
    bool encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    uint32_t crc = (stat.valid & ZIP_STAT_CRC) ? stat.crc : 0;
    declared_total = saturating_add(declared_total, declared);
    int occurrence = seen[name]++;
    impl->entries.push_back({index, std::move(name), std::min<uint64_t>(compressed, archive_source.size()), declared,
                             method == ZIP_CM_STORE, method, occurrence, encrypted, crc});
  }
  // Checked before anything is inflated: every entry is held to what it declares.
  if (declared_total > limits.max_unpacked_bytes) return base::Err(too_large());
  return ZipArchive(std::move(impl));
}

Result<void> ZipArchive::stream(const Entry& entry, uint64_t& budget, const ChunkSink& sink) const {
  // The next chunk of the entry, 0 at its end: from libzip, or from libarchive for a
  // method libzip cannot decode.
  std::function<Result<std::size_t>(std::span<uint8_t>)> next;
  std::unique_ptr<zip_file_t, FileCloser> file;
  std::optional<MethodDecoder> decoder;
  if (entry.encrypted || entry.method == kMethodAesEncryption) return base::Err(encrypted_entry(entry.name));
  auto read_file = [&file](std::span<uint8_t> chunk) -> Result<std::size_t> {
    zip_int64_t read = zip_fread(file.get(), chunk.data(), chunk.size());
    if (read < 0) return base::Err(StoreError::io(zip_file_strerror(file.get())));
    return static_cast<std::size_t>(read);
  };
  if (zip_compression_method_supported(entry.method, 0)) {
    file.reset(zip_fopen_index(impl_->archive.get(), entry.index, 0));
    if (!file) return base::Err(not_research_file());
    next = read_file;
  } else {
    if (!decodes_method(entry.method)) return base::Err(unsupported_method(entry.name, entry.method));
    // The entry's bytes as they stand in the archive, decoded here.
    file.reset(zip_fopen_index(impl_->archive.get(), entry.index, ZIP_FL_COMPRESSED));
    if (!file) return base::Err(not_research_file());
    TRY_ASSIGN(MethodDecoder opened, MethodDecoder::open(entry.name, entry.method, entry.declared, entry.crc, read_file));
    decoder.emplace(std::move(opened));
    next = [&decoder](std::span<uint8_t> chunk) { return decoder->read(chunk); };
  }
  const ZipReadLimits& limits = impl_->limits;
  const uint64_t ratio_cap = entry.compressed * limits.max_inflate_ratio;
  std::vector<uint8_t> chunk(kReadChunkBytes);
  uint64_t inflated = 0;
  while (true) {
    if (limits.cancelled && limits.cancelled->load()) return base::Err(import_cancelled());
    TRY_ASSIGN(std::size_t read, next(chunk));
    if (read == 0) {
      if (inflated != entry.declared) return base::Err(zip_error_text(ZIP_ER_INCONS));
      return base::Ok();
    }
    auto n = static_cast<uint64_t>(read);
    inflated += n;
    if (inflated > entry.declared) return base::Err(zip_error_text(ZIP_ER_INCONS));
    if (n > budget) return base::Err(too_large());
    budget -= n;
    if (!entry.stored && inflated > limits.ratio_free_bytes && inflated > ratio_cap) {
      return base::Err(too_large());
    }
    TRY_ASSIGN(bool more, sink(std::span<const uint8_t>(chunk.data(), static_cast<std::size_t>(n))));
    if (!more) return base::Ok();
  }
}

Result<Bytes> ZipArchive::read_whole(const Entry& entry, uint64_t& budget) const {
  Bytes out;
  // Room for no more than the entry's stored bytes: exact for a Stored attachment, and
  // never beyond the archive for a deflated one, whatever size it declares.
  out.reserve(static_cast<std::size_t>(entry.compressed));
  TRY_VOID(stream(entry, budget, [&](std::span<const uint8_t> chunk) -> Result<bool> {
    out.insert(out.end(), chunk.begin(), chunk.end());
    return true;
  }));
  return out;
}

Result<void> read_zip_entries(const ArchiveSource& source, const ZipEntryVisitor& visit,
                                                const ZipReadLimits& limits) {
  TRY_ASSIGN(ZipArchive archive, ZipArchive::open(source, limits));
  uint64_t budget = limits.max_unpacked_bytes;
  for (const auto& entry : archive.entries()) {
    TRY_ASSIGN(Bytes content, archive.read_whole(entry, budget));
    TRY_VOID(visit(entry.name, std::move(content)));
  }
  return base::Ok();
}

}  // namespace store::bundle
