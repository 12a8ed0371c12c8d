// Research file command bodies.
#include "store/commands/research_file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/bundle/limits.h"
#include "store/registry/entries_json.h"
#include "store/state/import_research_file.h"

namespace store::commands {
namespace {

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

base::Result<Bytes, StoreError> local_db_export_bundle(state::StoreState& state, std::string_view id) {
  return state::with_database_export_bundle(state, id);
}

JsonResult local_db_import_bundle(state::StoreState& state, const ChangeEmitter& emit, const Bytes& bytes) {
  TRY_ASSIGN(registry::DatabaseEntry entry, state::import_research_file(state, bytes));
  if (emit) emit(StoreChanged{entry.id, true});
  return registry::serialize_database_entry(entry);
}

framework::OpenFileOptions import_pick_options() {
  framework::OpenFileOptions options;
  options.filter = framework::FileFilter{"Vantrelo research", {"zip"}};
  return options;
}

base::Result<Bytes, StoreError> read_picked_archive(const std::filesystem::path& path) {
  // Non-blocking open: opening a FIFO for reading would otherwise wait for a writer.
  FdCloser file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return base::Err(StoreError::os(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return base::Err(StoreError::os(errno));
  if (S_ISDIR(info.st_mode)) return base::Err(StoreError::os(EISDIR));
  if (!S_ISREG(info.st_mode)) return base::Err(StoreError::io(std::string(bundle::kNotResearchFile)));
  if (static_cast<uint64_t>(info.st_size) > bundle::kMaxArchiveBytes) {
    return base::Err(StoreError::io(std::string(bundle::kTooLarge)));
  }
  Bytes bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Err(StoreError::os(errno));
    if (n == 0) break;  // the file shrank while it was read
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

JsonResult local_db_import_pick(state::StoreState& state, const ChangeEmitter& emit, framework::FileDialogs& dialogs) {
  auto picked = dialogs.pick_open_file(import_pick_options());
  if (!picked.ok()) return base::Err(StoreError::io(picked.error()));
  if (!*picked) return Json(nullptr);
  auto path = framework::path_from_picked(**picked);
  if (!path.ok()) return base::Err(StoreError::io(path.error()));
  TRY_ASSIGN(Bytes bytes, read_picked_archive(*path));
  return local_db_import_bundle(state, emit, bytes);
}

}  // namespace store::commands
