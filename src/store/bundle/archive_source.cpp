// Archive sources over a buffer or an open file.
#include "store/bundle/archive_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "store/bundle/limits.h"

namespace store::bundle {

// Reads an archive's bytes through one type, whether they lie in the caller's buffer or in a file.
// Both openers only obtain a descriptor and pass it to of_descriptor, which checks it, records the
// size and wraps it in a shared File. Copies of a source share that File, and the last one gone
// closes the descriptor. A null file_ marks a buffer source.
struct ArchiveSource::File {
  int fd;
  explicit File(int descriptor) : fd(descriptor) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { ::close(fd); }
};

ArchiveSource::ArchiveSource(std::span<const uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}

int ArchiveSource::fd() const { return file_ ? file_->fd : -1; }

Result<ArchiveSource> ArchiveSource::open_file(const std::filesystem::path& path) {
  // Non-blocking open: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return base::Err(StoreError::os(errno));
  return of_descriptor(fd);
}

Result<ArchiveSource> ArchiveSource::open_descriptor(int fd) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return base::Err(StoreError::os(errno));
  return of_descriptor(own);
}

Result<ArchiveSource> ArchiveSource::of_descriptor(int fd) {
  // Owned before the first check, so that each early return below closes the descriptor.
  auto file = std::make_shared<const File>(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return base::Err(StoreError::os(errno));
  // A read-only open() succeeds on a directory, so it has to be turned away here.
  if (S_ISDIR(info.st_mode)) return base::Err(StoreError::os(EISDIR));
  if (!S_ISREG(info.st_mode)) return base::Err(StoreError::io(std::string(kNotResearchFile)));
  ArchiveSource source(std::span<const uint8_t>{});
  source.file_ = std::move(file);
  source.size_ = static_cast<uint64_t>(info.st_size);
  return source;
}

Result<std::vector<uint8_t>> ArchiveSource::head(std::size_t n) const {
  if (!file_) {
    auto taken = bytes_.first(std::min(n, bytes_.size()));
    return std::vector<uint8_t>(taken.begin(), taken.end());
  }
  std::vector<uint8_t> out(n);
  std::size_t filled = 0;
  while (filled < n) {
    // pread takes its own offset: a duplicated descriptor shares its position with the caller's,
    // which stays where it was. A short read goes on from `filled`; a file shorter than n ends the
    // loop early.
    ssize_t got = ::pread(file_->fd, out.data() + filled, n - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return base::Err(StoreError::os(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  out.resize(filled);
  return out;
}

}  // namespace store::bundle
