// A zip archive assembled in memory with libzip: entries in the order added, each
// either Deflate at level 6 or Stored, with an MS-DOS time from UTC fields and no
// extra fields.
//
// Names are handed to libzip as UTF-8, so only a name beyond ASCII carries the UTF-8
// flag. The time is set through the DOS fields because libzip's own mtime setter goes
// through local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "ipc/errors/store_error.h"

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

  static base::Result<ZipWriter, StoreError> create();
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();

  // The writer keeps the bytes until finish(): libzip reads them only then.
  base::Result<void, StoreError> add(const std::string& name, Bytes bytes, Method method, DosTime time);
  // Compresses and writes every entry; the archive's bytes.
  base::Result<Bytes, StoreError> finish();

 private:
  struct Impl;
  explicit ZipWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace store::bundle
