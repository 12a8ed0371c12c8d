/*
 * Holds one descriptor from opening to close. Writes advance the descriptor's own position while
 * reads name their offset, so reading back never moves where the next append lands. A moved-from
 * object holds -1, which the destructor skips.
 */
#include "base/io/anonymous_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace base::io {
namespace {

std::string system_text(int error) { return std::strerror(error); }

}  // namespace

Result<AnonymousFile, std::string> AnonymousFile::create(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Any failure falls through to the named attempt, whose error is the one reported.
  if (fd >= 0) return AnonymousFile(fd);
  // File systems without unnamed files: a named one, unlinked before anyone can use it.
  std::string name = (dir / "vantrelo-spool-XXXXXX").string();
  // Replaces the X's inside `name`, so the unlink below sees the real path.
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Err(system_text(errno));
  ::unlink(name.c_str());
  return AnonymousFile(fd);
}

AnonymousFile::AnonymousFile(AnonymousFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

AnonymousFile& AnonymousFile::operator=(AnonymousFile&& other) noexcept {
  // Without this check a self-move would close the descriptor and keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

AnonymousFile::~AnonymousFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void, std::string> AnonymousFile::append(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return Err(system_text(errno));
    if (wrote == 0) return Err(std::string("the file took no bytes"));
    // After 4 of 10 bytes are taken, the next round offers the remaining 6.
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
  return Ok();
}

Result<std::size_t, std::string> AnonymousFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + filled, out.size() - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Err(system_text(errno));
    // End of file: 32 bytes wanted at offset 90 of a 100-byte file return 10.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

Result<std::uint64_t, std::string> AnonymousFile::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return Err(system_text(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace base::io
