// Where the bytes of an archive are read from: a buffer its owner keeps alive (an
// archive sent by the interface), or a regular file opened once and read in place (a
// picked file), so that an archive of gigabytes is never copied into memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"

namespace store::bundle {

class ArchiveSource {
 public:
  ArchiveSource(std::span<const uint8_t> bytes);  // NOLINT(implicit): bytes are the common case
  ArchiveSource(const std::vector<uint8_t>& bytes)  // NOLINT(implicit)
      : ArchiveSource(std::span<const uint8_t>(bytes)) {}

  // Only a regular file: a FIFO or a device would block or never end. Io errors: the
  // system's text, or "not a Vantrelo research file" for anything but a file.
  static Result<ArchiveSource> open_file(const std::filesystem::path& path);
  // The file open as `fd` (which stays its owner's), read from its start; a regular
  // file only, as above.
  static Result<ArchiveSource> open_descriptor(int fd);

  bool is_file() const { return file_ != nullptr; }
  // The buffer of a byte source; empty for a file.
  std::span<const uint8_t> bytes() const { return bytes_; }
  // The file's descriptor, owned by the source; -1 for bytes.
  int fd() const;
  uint64_t size() const { return size_; }
  // Up to n bytes from the start.
  Result<std::vector<uint8_t>> head(std::size_t n) const;

 private:
  struct File;
  // Takes fd.
  static Result<ArchiveSource> of_descriptor(int fd);
  std::span<const uint8_t> bytes_;
  std::shared_ptr<const File> file_;
  uint64_t size_ = 0;
};

}  // namespace store::bundle
