#include "store/state/export_destination.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/text/os_error.h"
#include "platform/files/part_files.h"
#include "platform/files/save_stream.h"
#include "platform/processes/unique_fd.h"

namespace store::state {
namespace {

namespace fs = std::filesystem;
using platform::UniqueFd;

// Pieces of the scratch archive copied at a time: the copy holds no more than this.
constexpr std::size_t kCopyPieceBytes = 1 << 20;
// Beside the record: held while the record is read and rewritten, so that an export
// listing its part file is not lost to a sweep that rewrites the list meanwhile.
constexpr std::string_view kRecordLockSuffix = ".lock";

StoreError io_error(int code) { return StoreError::io(base::os_error_text(code)); }

// Holds the record's lock file for its lifetime (none when it cannot be opened: the
// sweep then only risks missing an entry).
class RecordLock {
 public:
  explicit RecordLock(const fs::path& record) {
    std::error_code ec;
    fs::create_directories(record.parent_path(), ec);
    const std::string path = record.string() + std::string(kRecordLockSuffix);
    fd_ = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd_.valid()) {
      while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }

 private:
  UniqueFd fd_;
};

// Whether a part file's writer is gone: its lock can be taken (and is let go at once).
bool abandoned(const fs::path& part) {
  UniqueFd fd(::open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return false;
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

Result<void> copy_into(const fs::path& archive, platform::files::SaveStream& stream) {
  UniqueFd in(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return base::Err(io_error(errno));
  std::string piece(kCopyPieceBytes, '\0');
  for (;;) {
    const ssize_t n = ::read(in.get(), piece.data(), piece.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::Err(io_error(errno));
    }
    if (n == 0) return base::Ok();
    auto written = stream.write(std::string_view(piece.data(), static_cast<std::size_t>(n)));
    if (!written.ok()) return base::Err(StoreError::io(written.error()));
  }
}

}  // namespace

std::size_t remove_abandoned_export_parts(const fs::path& record, const std::optional<fs::path>& folder) {
  RecordLock lock(record);
  return platform::files::remove_listed_part_files(record, [&](const fs::path& part) {
    if (folder && part.parent_path() != *folder) return false;
    return abandoned(part);
  });
}

Result<void> save_export_archive(const fs::path& record, const fs::path& archive, const fs::path& destination) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(destination, ec);
  if (ec) return base::Err(StoreError::io(base::os_error_text(ec)));
  auto created = platform::files::SaveStream::create(absolute);
  if (!created.ok()) return base::Err(StoreError::io(created.error()));
  platform::files::SaveStream stream = std::move(created).value();
  // The lock goes with this process: a kill lets the next sweep take the part file.
  UniqueFd held(::open(stream.part().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!held.valid() || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) return base::Err(io_error(errno));
  // Once this part file is held: the folder is the one it lies in (a chosen link's
  // target's), and the sweep cannot take it for an abandoned one.
  remove_abandoned_export_parts(record, stream.part().parent_path());
  {
    RecordLock lock(record);
    platform::files::record_part_file(record, stream.part());
  }
  TRY_VOID(copy_into(archive, stream));
  auto finished = stream.finish();
  if (!finished.ok()) return base::Err(StoreError::io(finished.error()));
  return base::Ok();
}

}  // namespace store::state
