/*
 * Keeps a text record of part file paths: one function appends a path, another reads them back,
 * deletes files and rewrites the record with what is left. The name check stands between the
 * record's text and a deletion. The stale sweep is the general removal with an age and ownership
 * test as its callback.
 */
#include "platform/files/part_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace platform::files {
namespace {

constexpr std::string_view kPartMarker = ".part-";
constexpr std::size_t kPartSuffixChars = 6;  // what mkostemp puts in place of XXXXXX

}  // namespace

bool is_part_file_name(std::string_view name) {
  // The shortest name that passes has 14 characters: the dot, one of NAME, six of marker and six
  // of suffix. For ".a.part-Ab12Cd" the marker is then looked for at 14 - 6 - 6 = 2.
  if (name.size() < 1 + 1 + kPartMarker.size() + kPartSuffixChars || name[0] != '.') return false;
  const std::size_t marker = name.size() - kPartSuffixChars - kPartMarker.size();
  if (name.substr(marker, kPartMarker.size()) != kPartMarker) return false;
  for (char c : name.substr(name.size() - kPartSuffixChars)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void record_part_file(const std::filesystem::path& record, const std::filesystem::path& part) {
  std::error_code ec;
  std::filesystem::create_directories(record.parent_path(), ec);
  const std::string line = std::filesystem::absolute(part, ec).string() + "\n";
  // A path with a newline inside would read back as two entries, so it is not recorded.
  if (ec || line.find('\n') != line.size() - 1) return;
  // One append of one line: a crash leaves the lines before it whole.
  const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

std::size_t remove_listed_part_files(const std::filesystem::path& record,
                                     const std::function<bool(const std::filesystem::path&)>& remove) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(record, ec);
  if (ec) return 0;
  std::vector<std::string> kept;
  std::size_t removed = 0;
  // An oversized record is not read: kept stays empty, and the rewrite below replaces the record
  // with an empty one.
  if (size <= kMaxPartRecordBytes) {
    std::ifstream in(record);
    std::string line;
    while (std::getline(in, line)) {
      const std::filesystem::path part(line);
      if (line.empty() || !part.is_absolute() || !is_part_file_name(part.filename().string())) continue;
      // The link itself is examined, not its target, so a symbolic link is no regular file and its
      // entry goes.
      const auto status = std::filesystem::symlink_status(part, ec);
      if (ec || !std::filesystem::is_regular_file(status)) continue;  // gone: drop the entry
      // A refusal by the callback or a failed deletion keeps the entry for a later run.
      if (remove(part) && std::filesystem::remove(part, ec) && !ec) {
        ++removed;
        continue;
      }
      kept.push_back(line);
    }
  }
  const auto next = record.string() + ".next";
  {
    std::ofstream out(next, std::ios::trunc);
    for (const auto& line : kept) out << line << '\n';
    if (!out) return removed;
  }
  std::filesystem::rename(next, record, ec);
  return removed;
}

std::size_t remove_stale_part_files(const std::filesystem::path& record, const std::optional<std::filesystem::path>& owned,
                                    std::filesystem::file_time_type now) {
  return remove_listed_part_files(record, [&](const std::filesystem::path& part) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(part, ec);
    const bool mine = owned && *owned == part;
    // A file whose time cannot be read stays listed, as does one exactly 24 hours old or dated in
    // the future.
    return !ec && !mine && now - written > kStalePartAge;
  });
}

}  // namespace platform::files
