// Skill file command bodies.
#include "store/commands/skill_file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <sodium.h>

#include <cerrno>
#include <cstring>

#include "base/text/utf8.h"
#include "store/common/skill_path.h"

namespace store::commands {
namespace {

namespace fs = std::filesystem;

// Stores skill files as plain files, one folder per skill. Names coming from outside pass through
// skill_file_path before they reach the disk. A put writes a temporary file beside the target,
// syncs it, renames it over the target and then syncs the folder, so a reader finds either the old
// content or the new one whole. Listing walks the same folders and gives back keys of the form
// skill/path.
constexpr std::string_view kPartExtension = "vantrelo-part";
constexpr std::size_t kUniqueNameBytes = 16;

struct Fd {
  int fd = -1;
  // Closes on each early return. -1 marks "nothing to close", which also covers a failed open.
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// "tmp-" and 32 hexadecimal digits: a name no put targets (no dot) and no other put
// picks.
fs::path unique_temporary(const fs::path& folder) {
  unsigned char random[kUniqueNameBytes];
  randombytes_buf(random, sizeof random);
  // Two digits per byte and the terminating zero that sodium_bin2hex writes: 16 * 2 + 1 = 33.
  char hex[kUniqueNameBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  return folder / fmt::format("tmp-{}", hex);
}

Result<void> write_all(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the data: with 10 bytes of which 4 were taken, the next round
    // starts at byte 4 and asks for 6. An interrupted write is simply repeated.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Err(StoreError::os(errno));
    done += static_cast<std::size_t>(n);
  }
  return base::Ok();
}

// Writes and syncs the whole content into a new file at `path`.
Result<void> write_synced(const fs::path& path, const Bytes& bytes, bool exclusive) {
  // O_NOFOLLOW refuses a link at the final name, so the content cannot land in another file. With
  // O_EXCL the open fails if the name already exists.
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : 0);
  Fd file{::open(path.c_str(), flags, 0644)};
  if (file.fd < 0) return base::Err(StoreError::os(errno));
  TRY_VOID(write_all(file.fd, bytes));
  if (::fsync(file.fd) != 0) return base::Err(StoreError::os(errno));
  // Taken out of the guard before closing, so the destructor does not close the number a second
  // time, and a failure of close can still be reported.
  int fd = std::exchange(file.fd, -1);
  if (::close(fd) != 0) return base::Err(StoreError::os(errno));
  return base::Ok();
}

// The rename reaches the disk only once the folder itself is synced.
void sync_folder(const fs::path& folder) {
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // Best effort: the rename has already happened, so a failure here does not turn the put into an
  // error.
  if (dir.fd >= 0) (void)::fsync(dir.fd);
}

Result<Bytes> read_regular_file(const fs::path& path) {
  // Non-blocking, so that a FIFO placed in the folder cannot hold the command thread.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return base::Err(StoreError::os(errno));
  struct stat info {};
  // Asks the open descriptor and not the path, so the type checked belongs to the very file that
  // is read below.
  if (::fstat(file.fd, &info) != 0) return base::Err(StoreError::os(errno));
  if (S_ISDIR(info.st_mode)) return base::Err(StoreError::os(EISDIR));
  if (!S_ISREG(info.st_mode)) return base::Err(StoreError::os(EINVAL));
  Bytes out;
  // Read in chunks of 65536 bytes until read returns 0, so the result does not depend on a size
  // taken beforehand.
  Bytes chunk(std::size_t{1} << 16);
  while (true) {
    ssize_t n = ::read(file.fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Err(StoreError::os(errno));
    if (n == 0) return out;
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
  }
}

bool is_real_folder(const fs::directory_entry& entry) {
  std::error_code ec;
  // is_directory follows links, so a link to a folder passes the first test; the second one rules
  // it out.
  return entry.is_directory(ec) && !entry.is_symlink(ec);
}

}  // namespace

Result<fs::path> skill_file_path(const fs::path& skills, std::string_view skill,
                                                   std::string_view path) {
  // Both names are checked before any joining, because joining an absolute path would discard the
  // folder on its left.
  TRY_VOID(check_path_segment(skill));
  if (!::store::is_safe_skill_path(path)) return base::Err(StoreError::io(fmt::format("invalid skill file path: {}", path)));
  fs::path out = skills / std::string(skill);
  std::size_t start = 0;
  while (true) {
    // For "docs/a.md" the slash is found at 4, so "docs" is appended and the search goes on at 5;
    // no further slash is found, and "a.md" ends the path.
    std::size_t slash = path.find('/', start);
    out /= std::string(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

fs::path skill_part_path(const fs::path& target) {
  std::string name = target.filename().string();
  std::size_t dot = name.rfind('.');
  // A name without a dot, or with its only dot in front, keeps its whole name and gets the
  // extension added. Otherwise the last extension is replaced: "notes.tar.gz" has its last dot at
  // 9, and "notes.tar." is kept.
  if (dot == std::string::npos || dot == 0) return target.parent_path() / (name + "." + std::string(kPartExtension));
  return target.parent_path() / (name.substr(0, dot + 1) + std::string(kPartExtension));
}

// Everything that can be refused from the request alone is checked before the first folder is
// created.
JsonResult skill_file_put(const fs::path& skills, const HeaderLookup& headers, const Bytes* body) {
  TRY_ASSIGN(std::string skill, header_text(headers, "skill"));
  TRY_ASSIGN(std::string path, header_text(headers, "path"));
  TRY_ASSIGN(const Bytes* bytes, raw_body(body));
  TRY_ASSIGN(fs::path target, skill_file_path(skills, skill, path));
  const fs::path folder = target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::Err(StoreError::io(ec.message()));

  // a.md, a.txt and a all write through a.vantrelo-part: when that is itself a skill
  // file, or the target, a name of its own keeps it from being overwritten and moved.
  fs::path temporary = skill_part_path(target);
  // symlink_status looks at the link itself, so even a link that leads nowhere counts as taken.
  bool unique = temporary == target || fs::symlink_status(temporary, ec).type() != fs::file_type::not_found;
  if (unique) temporary = unique_temporary(folder);
  if (auto written = write_synced(temporary, *bytes, unique); !written.ok()) {
    fs::remove(temporary, ec);
    return base::Err(std::move(written).error());
  }
  // Source and target share a folder, so this is a rename within one file system that replaces an
  // existing target in one step.
  fs::rename(temporary, target, ec);
  if (ec) {
    // A separate code, so that the cleanup does not overwrite the rename error reported below.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return base::Err(StoreError::io(ec.message()));
  }
  sync_folder(folder);
  return Json(nullptr);
}

Result<Bytes> skill_file_get(const fs::path& skills, std::string_view skill, std::string_view path) {
  TRY_ASSIGN(fs::path target, skill_file_path(skills, skill, path));
  return read_regular_file(target);
}

JsonResult skill_file_delete(const fs::path& skills, std::string_view skill, std::string_view path) {
  TRY_ASSIGN(fs::path target, skill_file_path(skills, skill, path));
  std::error_code ec;
  fs::remove(target, ec);
  // A file that is already gone counts as deleted, so the command can be repeated.
  if (ec && ec != std::errc::no_such_file_or_directory) return base::Err(StoreError::io(ec.message()));
  return Json(nullptr);
}

JsonResult skills_delete_all(const fs::path& skills, std::string_view skill) {
  TRY_VOID(check_path_segment(skill));
  std::error_code ec;
  // Removes the skill's folder with all that is below it. Links inside are removed as links and
  // not followed.
  fs::remove_all(skills / std::string(skill), ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return base::Err(StoreError::io(ec.message()));
  return Json(nullptr);
}

void collect_skill_keys(const fs::path& folder, std::string_view skill, std::vector<std::string>& keys) {
  // An explicit stack instead of recursion: the walk keeps the listing order and its
  // depth is not bounded by the call stack.
  struct Level {
    fs::directory_iterator it;
    std::string relative;  // "" at the skill's own folder
  };
  std::vector<Level> stack;
  // An unreadable top folder yields no keys for this skill and no error.
  std::error_code ec;
  fs::directory_iterator top(folder, ec);
  if (ec) return;
  stack.push_back({std::move(top), ""});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.it == fs::directory_iterator()) {
      stack.pop_back();
      continue;
    }
    const fs::directory_entry entry = *level.it;
    // Advanced before going down, so this level resumes at the next entry once the folder below is
    // done. If advancing fails, the level ends here and the keys found so far are kept.
    level.it.increment(ec);
    if (ec) level.it = fs::directory_iterator();
    std::string name = entry.path().filename().string();
    // Names that are not valid UTF-8 are left out, and with them all that lies below such a
    // folder.
    if (!base::text::is_valid_utf8(name)) continue;
    std::string relative = level.relative.empty() ? name : level.relative + "/" + name;
    if (is_real_folder(entry)) {
      fs::directory_iterator below(entry.path(), ec);
      // `level` may dangle after this push, as the vector can move its elements; `relative` was
      // built beforehand for that reason. A folder that cannot be opened is skipped.
      if (!ec) stack.push_back({std::move(below), std::move(relative)});
      continue;
    }
    std::error_code type_ec;
    // A link counts as the file it names; a link to a folder is not walked.
    if (fs::is_directory(entry.path(), type_ec)) continue;
    keys.push_back(fmt::format("{}/{}", skill, relative));
  }
}

// Only real folders directly below `skills` count as skills; loose files and links there are
// passed over. If the listing breaks off, the keys gathered until then are returned.
std::vector<std::string> skill_file_keys(const fs::path& skills) {
  std::vector<std::string> keys;
  std::error_code ec;
  fs::directory_iterator it(skills, ec);
  if (ec) return keys;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!base::text::is_valid_utf8(name) || !is_real_folder(*it)) continue;
    collect_skill_keys(it->path(), name, keys);
  }
  return keys;
}

}  // namespace store::commands
