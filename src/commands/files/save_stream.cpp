/*
 * Saves a file by writing a hidden part file next to the target and renaming it over the target at
 * the end, so the target's name never shows half-written content. create opens the part file,
 * write collects small pieces in a buffer, and finish flushes, syncs, closes and renames. An open
 * descriptor marks a live stream: while fd_ is 0 or more the object owns the part file, and
 * dropping it deletes that file.
 */
#include "commands/files/save_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "base/text/os_error.h"

namespace commands::files {
namespace {

constexpr mode_t kFallbackMode = 0644;

CommandError io_error(int code) { return CommandError::io(base::os_error_text(code)); }

// The mode a newly created file would get: 0666 less the process's umask, read
// without changing it.
mode_t new_file_mode() {
  // Calling umask() would have to change the mask to read it, for all threads at once; the status
  // file only shows it.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      char* end = nullptr;
      long mask = std::strtol(line.c_str() + 6, &end, 8);
      // The digits are octal: a mask of 0022 gives 0666 & ~0022 = 0644, and 0077 gives 0600. If no
      // digits follow the label, the search goes on and ends at the fallback.
      if (end != line.c_str() + 6) return static_cast<mode_t>(0666 & ~mask);
    }
  }
  return kFallbackMode;
}

}  // namespace

base::Result<SaveStream, CommandError> SaveStream::create(const std::filesystem::path& target) {
  SaveStream stream;
  stream.target_ = target;
  // The part file shares the target's folder because rename can't cross file systems. For a.txt
  // the pattern is .a.txt.part-XXXXXX.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".part-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return base::Err(io_error(errno));
  stream.fd_ = fd;
  // mkostemp has replaced the X's in the string itself, so it now holds the real name.
  stream.part_ = pattern;
  // Keep the replaced file's permissions; a new file gets the usual ones.
  struct stat st {};
  // mkostemp creates the file as 0600, which the target would otherwise inherit through the
  // rename.
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
  ::fchmod(fd, mode);
  stream.buffer_.reserve(kSaveBufferBytes);
  return stream;
}

// Setting the source's descriptor to -1 hands over the part file; otherwise its destructor would
// delete the file in use.
SaveStream::SaveStream(SaveStream&& other) noexcept
    : target_(std::move(other.target_)),
      part_(std::move(other.part_)),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)) {}

SaveStream& SaveStream::operator=(SaveStream&& other) noexcept {
  if (this != &other) {
    drop();
    target_ = std::move(other.target_);
    part_ = std::move(other.part_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

SaveStream::~SaveStream() { drop(); }

// Does nothing once the descriptor is -1, so it may follow a finish, a move or an earlier drop.
void SaveStream::drop() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  ::unlink(part_.c_str());
}

// write may take fewer bytes than offered, so the loop goes on with the rest.
base::Result<void, CommandError> SaveStream::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::Err(io_error(errno));
    }
    if (n == 0) return base::Err(CommandError::io("failed to write the whole piece"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return base::Ok();
}

base::Result<void, CommandError> SaveStream::write(std::string_view bytes) {
  if (fd_ < 0) return base::Err(CommandError::of(CommandError::Kind::NoSaveStream));
  // The buffer never grows past kSaveBufferBytes, so this subtraction can't wrap.
  if (bytes.size() <= kSaveBufferBytes - buffer_.size()) {
    buffer_.append(bytes);
    return base::Ok();
  }
  // Buffered bytes go out first to keep the order of the content.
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

base::Result<void, CommandError> SaveStream::finish() {
  if (fd_ < 0) return base::Err(CommandError::of(CommandError::Kind::NoSaveStream));
  auto fail = [this](CommandError error) {
    drop();
    return base::Err(std::move(error));
  };
  if (auto flushed = write_out(buffer_); !flushed.ok()) return fail(flushed.error());
  buffer_.clear();
  // The content is on disk before it takes the target's name.
  if (::fsync(fd_) != 0) return fail(io_error(errno));
  // From here on the descriptor is -1 and drop no longer deletes the part file, so both failure
  // paths below do it themselves.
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

void SaveStream::abort() { drop(); }

// If the write fails, the stream's destructor removes the part file and the target stays as it
// was.
base::Result<void, CommandError> save_whole_file(const std::filesystem::path& target, std::string_view bytes) {
  TRY_ASSIGN(auto stream, SaveStream::create(target));
  TRY_VOID(stream.write(bytes));
  return stream.finish();
}

}  // namespace commands::files
