/*
 * Unpacks the wanted part of a gzip-compressed tar into a staging folder. extract_harness_archive
 * reads the entries in one forward pass, splits each path into components, drops what is not
 * wanted and writes the rest through descriptors opened one folder at a time below staging. The
 * first error ends the pass and leaves what was already written in place, so removing a partial
 * staging folder is up to the caller. The executable's presence is checked only after the last
 * entry.
 */
#include "commands/harness/extract_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "platform/processes/unique_fd.h"

namespace commands::harness {

namespace fs = std::filesystem;

namespace {

using platform::UniqueFd;

constexpr std::size_t kReadBlockBytes = 1024 * 1024;
constexpr mode_t kDirMode = 0755;
constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kPlainMode = 0644;

std::string errno_text(int error) { return std::strerror(error); }

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive gives a null text when it has recorded no error, and a std::string must not be built
// from null.
std::string archive_message(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

// Components of an archive path; "" and "." are dropped, a leading "/" is kept as
// a component of its own so that it can be refused.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  // For "package//bin/./codex" the result is "package", "bin", "codex"; for "/package/x" it is
  // "/", "package", "x". ".." is kept here and refused by the caller.
  if (!path.empty() && path.front() == '/') out.push_back("/");
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    auto piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!piece.empty() && piece != ".") out.emplace_back(piece);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

std::vector<std::string> components(const fs::path& path) { return components(std::string_view(path.generic_string())); }

// Compares whole components, so "vendor/ab" does not start with "vendor/a". The size check must
// come first, because std::equal would read past the end of a shorter rest. An empty prefix
// matches everything.
bool starts_with(const std::vector<std::string>& rest, const std::vector<std::string>& prefix) {
  if (rest.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), rest.begin());
}

// Opens (creating when missing) the folder `name` below `parent`, never through a link.
base::Result<UniqueFd, int> open_child_dir(int parent, const std::string& name) {
  // An existing name is accepted here because the open below still fails unless it is a real
  // folder.
  if (::mkdirat(parent, name.c_str(), kDirMode) != 0 && errno != EEXIST) return base::Err(errno);
  UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return base::Err(errno);
  return fd;
}

// Copies the current entry's data into fd. The unpacked counter belongs to the caller and adds up
// over all written entries, so the cap holds for the whole archive and not for each file.
base::Result<void, std::string> write_entry_data(archive* a, int fd, std::uint64_t& unpacked) {
  la_int64_t position = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int rc = archive_read_data_block(a, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) return base::Ok();
    // Warnings sort above this limit and still deliver data; only failed and fatal results stop
    // the copy.
    if (rc < ARCHIVE_WARN) return base::Err(archive_message(a));
    // Counted before writing, so a single huge entry is stopped midway; the check in the header
    // loop runs only between entries.
    unpacked += size;
    if (unpacked > kMaxUnpackedBytes) {
      return base::Err(fmt::format("the unpacked files exceed {} bytes", kMaxUnpackedBytes));
    }
    // Blocks come in order; only a hole in a sparse entry needs a seek.
    if (offset != position && ::lseek(fd, offset, SEEK_SET) < 0) return base::Err(errno_text(errno));
    position = offset + static_cast<la_int64_t>(size);
    auto data = static_cast<const char*>(block);
    // write may take only part of the block, so the loop moves on by what was accepted and repeats
    // a call interrupted by a signal.
    while (size > 0) {
      auto n = ::write(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return base::Err(errno_text(errno));
      data += n;
      size -= static_cast<size_t>(n);
    }
  }
}

}  // namespace

base::Result<void, std::string> extract_harness_archive(const fs::path& archive_path, const fs::path& staging,
                                                        const fs::path& binary,
                                                        const std::optional<fs::path>& extract_dir) {
  UniqueFd file(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return base::Err(fmt::format("could not open the harness archive: {}", errno_text(errno)));
  // Declared after the file, so it is freed first, while the descriptor it reads from is still
  // open.
  std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_fd(reader.get(), file.get(), kReadBlockBytes) != ARCHIVE_OK) {
    return base::Err(fmt::format("the harness archive was unreadable: {}", archive_message(reader.get())));
  }

  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return base::Err(fmt::format("could not create {}: {}", staging.string(), ec.message()));
  // All later creation is relative to this descriptor, so it keeps going to the same folder even
  // if the staging path is renamed or replaced meanwhile.
  UniqueFd root(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) return base::Err(fmt::format("could not create {}: {}", staging.string(), errno_text(errno)));

  const auto wanted_binary = components(binary);
  const auto wanted_dir = extract_dir ? components(*extract_dir) : std::vector<std::string>{};
  std::uint64_t unpacked = 0;
  std::uint64_t entries = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(reader.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) {
      return base::Err(fmt::format("the harness archive was unreadable: {}", archive_message(reader.get())));
    }
    // Skipped entries are decompressed too: bound what the whole stream may unpack.
    if (++entries > kMaxArchiveEntries ||
        static_cast<std::uint64_t>(archive_filter_bytes(reader.get(), 0)) > kMaxUnpackedBytes) {
      return base::Err("the harness archive was unreadable: it unpacks to more than the limit");
    }
    const char* name = archive_entry_pathname(entry);
    if (!name) return base::Err(fmt::format("the harness archive had a bad path: {}", archive_message(reader.get())));
    auto parts = components(std::string_view(name));
    // An absolute path has "/" as its first component and is dropped here as well.
    if (parts.empty() || parts.front() != "package") continue;
    std::vector<std::string> rest(parts.begin() + 1, parts.end());
    bool plain = !rest.empty();
    // One ".." anywhere rules the entry out, even where the path would end up inside again:
    // "package/a/../b" is skipped, not resolved.
    for (const auto& part : rest) plain = plain && part != ".." && part != "/";
    if (!plain) continue;
    // With extract_dir, everything at or below that folder is taken; without it, only the entry
    // whose path equals the binary's. Both are given relative to "package".
    bool selected = extract_dir ? starts_with(rest, wanted_dir) : rest == wanted_binary;
    if (!selected) continue;
    auto type = archive_entry_filetype(entry);
    // Links of either kind are never made: only plain files and folders.
    if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr) continue;

    // Walk to the parent folder, one component at a time, below the staging folder.
    UniqueFd parent(::dup(root.get()));
    // Kept only for the error text; the walk itself goes by descriptors.
    fs::path parent_path = staging;
    // Stops before the last component, which is the entry itself. Missing parents are created on
    // the way, as an archive need not list folders before their files.
    for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
      parent_path /= rest[i];
      auto next = open_child_dir(parent.get(), rest[i]);
      if (!next.ok()) return base::Err(fmt::format("could not create {}: {}", parent_path.string(), errno_text(next.error())));
      parent = std::move(*next);
    }
    const std::string& leaf = rest.back();
    if (type == AE_IFDIR) {
      auto made = open_child_dir(parent.get(), leaf);
      if (!made.ok()) return base::Err(fmt::format("could not extract the harness binary: {}", errno_text(made.error())));
      continue;
    }
    // Any one execute bit is enough: 0744 & 0111 is 0100, giving 0755, while 0640 & 0111 is 0,
    // giving 0644.
    mode_t mode = (archive_entry_perm(entry) & 0111) ? kExecutableMode : kPlainMode;
    // When a path occurs twice, O_TRUNC lets the later entry replace the earlier one's content. A
    // link in this place makes the open fail.
    UniqueFd out(::openat(parent.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out.valid()) return base::Err(fmt::format("could not extract the harness binary: {}", errno_text(errno)));
    // The umask may have taken bits away; the archive's own set-id bits never count.
    if (::fchmod(out.get(), mode) != 0) {
      return base::Err(fmt::format("could not extract the harness binary: {}", errno_text(errno)));
    }
    if (auto written = write_entry_data(reader.get(), out.get(), unpacked); !written.ok()) {
      return base::Err(fmt::format("could not extract the harness binary: {}", written.error()));
    }
  }

  struct stat info;
  // The loop also ends normally when no entry was selected, so this is what turns an archive
  // without the executable into an error.
  if (::fstatat(root.get(), binary.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return base::Err(fmt::format("the harness archive did not contain {}", binary.string()));
  }
  return base::Ok();
}

}  // namespace commands::harness
