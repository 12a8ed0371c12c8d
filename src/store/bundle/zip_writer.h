// A zip archive assembled with libzip, in memory or straight into a file: entries in
// the order added, each either Deflate at level 6 or Stored, with an MS-DOS time from
// UTC fields and no extra fields.
//
// Names are handed to libzip as UTF-8, so only a name beyond ASCII carries the UTF-8
// flag. The time is set through the DOS fields because libzip's own mtime setter goes
// through local time. Every entry's size is known before its data is written (libzip
// gives an entry of unknown size a Zip64 extra field).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"

namespace store::bundle {

using Bytes = std::vector<uint8_t>;

struct DosTime {
  uint16_t time = 0;
  uint16_t date = 0;
  bool operator==(const DosTime&) const = default;
};

// The MS-DOS form of a UTC moment; 1980-01-01 00:00:00 when the form cannot hold it.
DosTime dos_time_of(std::time_t utc_seconds);

class ZipWriter {
 public:
  enum class Method { Deflate, Store };
  // An entry's bytes, asked for while the archive is written, one entry at a time.
  using EntryReader = std::function<Result<Bytes>()>;

  // The archive in memory: finish() answers its bytes.
  static Result<ZipWriter> create();
  // The archive written to `path` by finish() (libzip writes a temporary file beside it
  // and renames it over `path`); finish() answers no bytes.
  static Result<ZipWriter> create_file(const std::filesystem::path& path);
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();

  // The writer keeps the bytes until finish(): libzip reads them only then.
  Result<void> add(const std::string& name, Bytes bytes, Method method, DosTime time);
  // The file's bytes, read by finish(); it must stay until then.
  Result<void> add_file(const std::string& name, const std::filesystem::path& file, Method method,
                                          DosTime time);
  // `size` bytes that `read` gives when finish() comes to the entry; held only while
  // the entry is written.
  Result<void> add_read_later(const std::string& name, uint64_t size, EntryReader read,
                                                Method method, DosTime time);
  // Compresses and writes every entry; the archive's bytes (in memory), or none.
  Result<Bytes> finish();

 private:
  struct Impl;
  struct LaterEntry;
  explicit ZipWriter(std::unique_ptr<Impl> impl);
  Result<void> add_source(const std::string& name, void* source, Method method, DosTime time);
  std::unique_ptr<Impl> impl_;
};

}  // namespace store::bundle
