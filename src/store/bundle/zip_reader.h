// Reading the entries of a zip archive, in memory or in a file, with the import's
// bounds: the number of entries, the sizes they declare (summed before anything is
// inflated, and each one held to while it is inflated), and the inflation ratio past
// the first MiB of the entries that ask for it.
//
// Entries are streamed in chunks, so what a reading holds is one chunk and whatever
// the caller keeps of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/bundle/archive_source.h"
#include "store/common/store_result.h"

namespace store::bundle {

using Bytes = std::vector<uint8_t>;

// The bounds of one reading; the defaults are the import's.
struct ZipReadLimits {
  int64_t max_entries;
  uint64_t max_unpacked_bytes;
  uint64_t max_inflate_ratio;
  uint64_t ratio_free_bytes;
  // Once set, reading stops at the next chunk with "the import was cancelled"; none:
  // the read cannot be stopped.
  std::shared_ptr<const std::atomic<bool>> cancelled;
};
ZipReadLimits import_limits();

// An archive opened over a source whose bytes must outlive it.
class ZipArchive {
 public:
  struct Entry {
    uint64_t index = 0;
    std::string name;         // UTF-8, decoded from code page 437 when it is not UTF-8
    uint64_t compressed = 0;  // as declared, but never more than the archive itself
    uint64_t declared = 0;    // the unpacked size the entry declares
    bool stored = false;      // Stored: its bytes are the archive's own, nothing inflates
    int32_t method = 0;       // the compression method
    int occurrence = 0;       // how many entries of the same name come before it
    bool encrypted = false;   // encrypted: never read, refused by name
    uint32_t crc = 0;         // the CRC-32 the entry declares
  };
  // Answers false to stop reading the entry early.
  using ChunkSink = std::function<Result<bool>(std::span<const uint8_t> chunk)>;

  // Fails with "not a Vantrelo research file" when the source does not open as a zip,
  // and with "research file is too large to import" past the entry bound or when the
  // entries declare more than the unpacked bound.
  static Result<ZipArchive> open(const ArchiveSource& source,
                                                   const ZipReadLimits& limits = import_limits());
  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  // Every entry that is not a folder, in central-directory order.
  const std::vector<Entry>& entries() const;
  const ZipReadLimits& limits() const;

  // Inflates one entry chunk by chunk, taking what is read from `budget`; LZMA, XZ and
  // zstd, which libzip cannot decode here, are decoded from the entry's own bytes.
  // Fails with "not a Vantrelo research file" when the entry cannot be opened, with
  // "the entry {} is encrypted, which this version of Vantrelo cannot read", with
  // "the entry {} is compressed with {}, which this version of Vantrelo cannot read"
  // for a method neither reads, with the zip reader's text when its data is damaged (the checksum is
  // checked once the whole entry is read; an entry that inflates to another size than
  // it declares is inconsistent), and with "research file is too large to import" as
  // soon as the budget or the inflation ratio is passed, and with "the import was
  // cancelled" once the limits' flag is set.
  Result<void> stream(const Entry& entry, uint64_t& budget, const ChunkSink& sink) const;
  // The whole entry, in a buffer grown as it is read.
  Result<Bytes> read_whole(const Entry& entry, uint64_t& budget) const;

 private:
  struct Impl;
  explicit ZipArchive(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Called once per entry that is not a folder, in central-directory order, with the
// whole inflated content.
using ZipEntryVisitor = std::function<Result<void>(const std::string& name, Bytes bytes)>;
Result<void> read_zip_entries(const ArchiveSource& archive, const ZipEntryVisitor& visit,
                                                const ZipReadLimits& limits = import_limits());

}  // namespace store::bundle
