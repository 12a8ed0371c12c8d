// An open file without a name: an unlinked temporary file that the system frees when
// its last holder closes it. Long payloads of a call (a byte list spooled while its
// body is read, an archive answered as bytes) live in one for as long as the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/result.h"

namespace base::io {

class AnonymousFile {
 public:
  // A new empty file in `dir`, never visible under a name where the file system allows
  // (O_TMPFILE), else created and unlinked at once. Fails with the system's text.
  static Result<AnonymousFile, std::string> create(const std::filesystem::path& dir);
  // Takes an open descriptor, which it closes.
  static AnonymousFile adopt(int fd) { return AnonymousFile(fd); }

  AnonymousFile(AnonymousFile&& other) noexcept;
  AnonymousFile& operator=(AnonymousFile&& other) noexcept;
  AnonymousFile(const AnonymousFile&) = delete;
  AnonymousFile& operator=(const AnonymousFile&) = delete;
  ~AnonymousFile();

  int fd() const { return fd_; }
  // Appends all of `bytes` at the end of what was written, retrying short writes.
  Result<void, std::string> append(std::span<const std::uint8_t> bytes);
  // Up to out.size() bytes from `offset`; fewer only at the end of the file.
  Result<std::size_t, std::string> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const;
  Result<std::uint64_t, std::string> size() const;

 private:
  explicit AnonymousFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace base::io
