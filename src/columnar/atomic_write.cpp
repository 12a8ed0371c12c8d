/*
 * Replaces a file by filling a uniquely named temporary in the same folder and renaming it over
 * the target. The order carries the guarantee: the data is flushed before the rename, so the new
 * name does not reach the device ahead of its content, and the folder is flushed last. Until the
 * rename succeeds the target keeps its old content.
 */
#include "columnar/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>
#include <system_error>

#include <fmt/format.h>

namespace columnar {
namespace {

ColumnarError errno_error(int code) { return ColumnarError::io(std::error_code(code, std::generic_category()).message()); }

// Writes everything, retrying interrupted and short writes.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is only durable once the folder's entry is on the device too.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Not reported to the caller: by now the rename has already taken effect.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string new_temporary_uuid() {
  std::random_device source;  // the kernel's random source on Linux
  std::array<std::uint32_t, 4> words{source(), source(), source(), source()};
  // The low half of words[1] prints as the third group, so that group starts with 4.
  words[1] = (words[1] & 0xffff0fffu) | 0x00004000u;  // version 4
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
  words[2] = (words[2] & 0x3fffffffu) | 0x80000000u;  // variant 10
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:04x}{:08x}", words[0], words[1] >> 16, words[1] & 0xffffu,
                     words[2] >> 16, words[2] & 0xffffu, words[3]);
}

CacheResult<void> write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path parent = target.parent_path();
  // A bare name such as "a.json" has an empty parent and is refused.
  if (parent.empty()) return base::Err(ColumnarError::io("no parent directory for " + target.string()));
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return base::Err(ColumnarError::io(ec.message()));
  // It must sit in the target's folder, because rename does not work across file systems.
  const std::filesystem::path temporary = parent / (std::string(kTemporaryPrefix) + new_temporary_uuid());
  // O_EXCL makes an existing name an error instead of opening another writer's file.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return base::Err(errno_error(errno));
  bool written = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // Saved at once, since close and unlink may overwrite errno; it means something only when
  // `written` is false.
  int write_errno = errno;
  // close can report a late write error; it counts only if nothing failed earlier, so the first
  // cause is kept.
  if (::close(fd) != 0 && written) {
    written = false;
    write_errno = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return base::Err(errno_error(write_errno));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int rename_errno = errno;
    ::unlink(temporary.c_str());
    return base::Err(errno_error(rename_errno));
  }
  sync_folder(parent);
  return base::Ok();
}

CacheResult<void> write_file_atomically(const std::filesystem::path& target, std::string_view text) {
  return write_file_atomically(
      target, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace columnar
