#include "columnar/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace columnar {
namespace {

using fetch::FetchError;

FetchError errno_error(int code) { return FetchError::io(std::error_code(code, std::generic_category()).message()); }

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
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string new_temporary_uuid() {
  std::random_device source;  // the kernel's random source on Linux
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = source();
    std::memcpy(bytes.data() + i, &word, 4);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0f]);
  }
  return out;
}

CacheResult<void> write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path parent = target.parent_path();
  if (parent.empty()) return base::Err(FetchError::io("no parent directory for " + target.string()));
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return base::Err(FetchError::io(ec.message()));
  const std::filesystem::path temporary = parent / (std::string(kTemporaryPrefix) + new_temporary_uuid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return base::Err(errno_error(errno));
  bool written = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  int write_errno = errno;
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
