#include "platform/files/save_stream.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/text/os_error.h"

namespace platform::files {
namespace {

constexpr mode_t kFallbackMode = 0644;
// As many links as the system follows in one path before it gives ELOOP.
constexpr int kMaxLinkHops = 40;
constexpr std::string_view kPartSuffix = ".part-XXXXXX";
constexpr std::size_t kCopyPiece = 1 << 16;
constexpr const char* kNoStream = "no save stream is open";

SaveError io_error(int code) { return base::os_error_text(code); }

// The mode a newly created file would get: 0666 less the process's umask, read
// without changing it.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      char* end = nullptr;
      long mask = std::strtol(line.c_str() + 6, &end, 8);
      if (end != line.c_str() + 6) return static_cast<mode_t>(0666 & ~mask);
    }
  }
  return kFallbackMode;
}

// A chosen symbolic link stands for the file it names: the link stays a link and its
// target receives the content (also a link to a file not yet there).
base::Result<std::filesystem::path, SaveError> resolve_links(std::filesystem::path path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hops == kMaxLinkHops) return base::Err(io_error(ELOOP));
    std::error_code ec;
    auto next = std::filesystem::read_symlink(path, ec);
    if (ec) return base::Err(base::os_error_text(ec));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// ".NAME.part-XXXXXX" within the folder's name limit: a long NAME is cut, at a
// character boundary, so that any name the folder takes can be saved.
std::string part_pattern(const std::filesystem::path& target) {
  const auto dir = target.parent_path();
  long limit = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  std::string name = target.filename().string();
  const std::size_t room = static_cast<std::size_t>(limit) - 1 - kPartSuffix.size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return (dir / ("." + name + std::string(kPartSuffix))).string();
}

base::Result<void, SaveError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::Err(io_error(errno));
    }
    if (n == 0) return base::Err(SaveError("failed to write the whole piece"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return base::Ok();
}

// Whether the target is a file that other names share: a rename would take this name
// off the shared content, so the content is written into it instead.
bool has_other_links(const std::filesystem::path& target) {
  struct stat st {};
  return ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

// Copies the complete part file into the target in place. The part file stays until
// the copy is on disk, so a failure midway still has the content.
base::Result<void, SaveError> copy_into(int part_fd, const std::filesystem::path& target) {
  if (::lseek(part_fd, 0, SEEK_SET) != 0) return base::Err(io_error(errno));
  const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (out < 0) return base::Err(io_error(errno));
  auto fail = [out](int code) {
    ::close(out);
    return base::Err(io_error(code));
  };
  std::string piece(kCopyPiece, '\0');
  for (;;) {
    const ssize_t n = ::read(part_fd, piece.data(), piece.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    if (auto written = write_all(out, std::string_view(piece.data(), static_cast<std::size_t>(n))); !written.ok()) {
      ::close(out);
      return written;
    }
  }
  if (::fsync(out) != 0) return fail(errno);
  if (::close(out) != 0) return base::Err(io_error(errno));
  return base::Ok();
}

// The folder refuses new names to this user, but the file itself may be writable.
bool folder_refuses_names(int code) { return code == EACCES || code == EPERM; }

// The existing target opened for writing in place and truncated; none when it is not a
// regular file this user may write.
int open_in_place(const std::filesystem::path& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace

base::Result<SaveStream, SaveError> SaveStream::create(const std::filesystem::path& chosen, InPlace allowed) {
  SaveStream stream;
  TRY_ASSIGN(auto target, resolve_links(chosen));
  stream.target_ = target;
  std::string pattern = part_pattern(target);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const int refused = errno;
    if (allowed == InPlace::Refused || !folder_refuses_names(refused)) return base::Err(io_error(refused));
    const int in_place = open_in_place(target);
    // The folder's refusal is the reason a file that cannot be written in place either
    // is not saved.
    if (in_place < 0) return base::Err(io_error(refused));
    stream.fd_ = in_place;
    stream.in_place_ = true;
    stream.buffer_.reserve(kSaveBufferBytes);
    return stream;
  }
  stream.fd_ = fd;
  stream.part_ = pattern;
  // Keep the replaced file's permissions; a new file gets the usual ones.
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
  ::fchmod(fd, mode);
  stream.buffer_.reserve(kSaveBufferBytes);
  return stream;
}

SaveStream::SaveStream(SaveStream&& other) noexcept
    : target_(std::move(other.target_)),
      part_(std::move(other.part_)),
      fd_(std::exchange(other.fd_, -1)),
      in_place_(other.in_place_),
      buffer_(std::move(other.buffer_)) {}

SaveStream& SaveStream::operator=(SaveStream&& other) noexcept {
  if (this != &other) {
    drop();
    target_ = std::move(other.target_);
    part_ = std::move(other.part_);
    fd_ = std::exchange(other.fd_, -1);
    in_place_ = other.in_place_;
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

SaveStream::~SaveStream() { drop(); }

void SaveStream::drop() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  // A file written in place is the user's own: it stays with what reached it.
  if (!in_place_) ::unlink(part_.c_str());
}

base::Result<void, SaveError> SaveStream::write_out(std::string_view bytes) { return write_all(fd_, bytes); }

base::Result<void, SaveError> SaveStream::write(std::string_view bytes) {
  if (fd_ < 0) return base::Err(SaveError(kNoStream));
  if (bytes.size() <= kSaveBufferBytes - buffer_.size()) {
    buffer_.append(bytes);
    return base::Ok();
  }
  if (!buffer_.empty()) {
    TRY_VOID(write_out(buffer_));
    buffer_.clear();
  }
  if (bytes.size() < kSaveBufferBytes) {
    buffer_.append(bytes);
    return base::Ok();
  }
  return write_out(bytes);
}

base::Result<void, SaveError> SaveStream::finish() {
  if (fd_ < 0) return base::Err(SaveError(kNoStream));
  auto fail = [this](SaveError error) {
    drop();
    return base::Err(std::move(error));
  };
  if (auto flushed = write_out(buffer_); !flushed.ok()) return fail(flushed.error());
  buffer_.clear();
  // The content is on disk before it takes the target's name.
  if (::fsync(fd_) != 0) return fail(io_error(errno));
  if (in_place_) {
    if (::close(std::exchange(fd_, -1)) != 0) return base::Err(io_error(errno));
    return base::Ok();
  }
  if (has_other_links(target_)) {
    if (auto copied = copy_into(fd_, target_); !copied.ok()) {
      // The target may hold part of the content now: the whole of it stays in the part
      // file, which the next start removes once it is a day old.
      ::close(std::exchange(fd_, -1));
      return base::Err(copied.error() + "; the complete content is kept in " + part_.string());
    }
    ::close(std::exchange(fd_, -1));
    ::unlink(part_.c_str());
    return base::Ok();
  }
  if (::close(std::exchange(fd_, -1)) != 0) {
    const int e = errno;
    ::unlink(part_.c_str());
    return base::Err(io_error(e));
  }
  if (::rename(part_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    ::unlink(part_.c_str());
    return base::Err(io_error(e));
  }
  return base::Ok();
}

void SaveStream::abort() {
  // Written in place, the file was emptied when the stream opened and holds a part of
  // the content now: it is left empty rather than looking complete. It cannot be
  // removed from a folder the user may not write.
  if (in_place_ && fd_ >= 0) (void)::ftruncate(fd_, 0);
  drop();
}

base::Result<void, SaveError> save_whole_file(const std::filesystem::path& target, std::string_view bytes,
                                              SaveStream::InPlace in_place) {
  TRY_ASSIGN(auto stream, SaveStream::create(target, in_place));
  TRY_VOID(stream.write(bytes));
  return stream.finish();
}

}  // namespace platform::files
