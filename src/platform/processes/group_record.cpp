/*
 * Keeps a locked file of this run's process groups and, on a later start, kills what ended runs
 * left. GroupRecord::create makes a random run id, takes the lock and stores a first text without
 * groups; each write() then replaces the whole list. end_strays goes the other way: it locks each
 * record it can, parses it and lets end_run match the processes in /proc by group or by run id.
 * The lock, held through the open descriptor, tells a live run from an ended one.
 */
#include "platform/processes/group_record.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordExtension = ".groups";
constexpr std::size_t kRunIdBytes = 16;
// A record or an environment larger than this is read only this far.
constexpr std::size_t kMaxReadBytes = 1u << 20;

// Reads until end of file, because files in /proc report no useful size. A file that cannot be
// opened gives an empty text and a read error ends the text early, so callers cannot tell missing
// from empty.
std::string read_bounded(const fs::path& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char chunk[4096];
  while (out.size() < kMaxReadBytes) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::string boot_id() {
  std::string id = read_bounded("/proc/sys/kernel/random/boot_id");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

// Sixteen random bytes become 32 hex digits: 0xA7 gives "a7". getrandom may be interrupted or
// return fewer bytes than asked, so the loop goes on from what it has.
std::optional<std::string> new_run_id() {
  unsigned char bytes[kRunIdBytes];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 0xF]);
  }
  return id;
}

struct ProcStat {
  pid_t pgrp = 0;
  unsigned long long start = 0;
};

// Fields 5 (process group) and 22 (start time) of /proc/PID/stat; none for a process
// that is gone or only waits to be reaped.
std::optional<ProcStat> proc_stat(pid_t pid) {
  const std::string stat = read_bounded("/proc/" + std::to_string(pid) + "/stat");
  // The command name in parentheses may itself hold spaces and ")", so counting starts after the
  // last one: in "12 (a) b) S 1 12" the "S" is field 3 and the final 12 is field 5.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  ProcStat out;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 5) out.pgrp = static_cast<pid_t>(std::stol(field));
    if (i == 22) out.start = std::stoull(field);
  }
  if (!fields) return std::nullopt;
  return out;
}

bool carries(pid_t pid, const std::string& marker) {
  const std::string environ = read_bounded("/proc/" + std::to_string(pid) + "/environ");
  for (std::size_t at = environ.find(marker); at != std::string::npos; at = environ.find(marker, at + 1)) {
    const std::size_t end = at + marker.size();
    // Only a whole entry counts: a longer name that ends in the marker, or a longer value that
    // begins with it, is passed over.
    if ((at == 0 || environ[at - 1] == '\0') && (end == environ.size() || environ[end] == '\0')) return true;
  }
  return false;
}

struct Recorded {
  std::string run_id;
  std::string boot_id;
  std::map<pid_t, unsigned long long> groups;
};

Recorded parse(const std::string& text) {
  Recorded out;
  std::istringstream lines(text);
  std::string word;
  // Unknown words are skipped; "group 4242 981" stores start time 981 for leader 4242. A number
  // that cannot be read fails the stream and ends the loop, keeping what was parsed before.
  while (lines >> word) {
    if (word == "run") {
      lines >> out.run_id;
    } else if (word == "boot") {
      lines >> out.boot_id;
    } else if (word == "group") {
      long long pgid = 0;
      unsigned long long start = 0;
      if (lines >> pgid >> start && pgid > 1) out.groups[static_cast<pid_t>(pgid)] = start;
    }
  }
  return out;
}

std::vector<pid_t> all_processes() {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number: "4242" is taken, "self" is not. Process 1 is left out.
    if (error == std::errc() && end == name.data() + name.size() && pid > 1) out.push_back(pid);
  }
  return out;
}

// Ends what one ended run left; answers how many processes were signalled.
std::size_t end_run(const Recorded& run) {
  if (run.run_id.empty() || run.boot_id != boot_id()) return 0;  // after a reboot nothing of it runs
  const std::string marker = std::string(kRunMarker) + "=" + run.run_id;
  // The leaders are checked before the first kill: once a leader is killed its stat may be gone,
  // and the rest of its group would no longer be recognised.
  std::set<pid_t> live_groups;
  for (const auto& [leader, start] : run.groups) {
    auto stat = proc_stat(leader);
    if (stat && stat->start == start) live_groups.insert(leader);
  }
  std::size_t ended = 0;
  const pid_t self = ::getpid();
  for (pid_t pid : all_processes()) {
    // This process can carry the marker itself when something the ended run left has started it.
    if (pid == self) continue;
    auto stat = proc_stat(pid);
    if (!stat) continue;
    if (live_groups.contains(stat->pgrp) || carries(pid, marker)) {
      if (::kill(pid, SIGKILL) == 0) ++ended;
    }
  }
  return ended;
}

}  // namespace

GroupRecord::GroupRecord(fs::path path, int fd, std::string run_id, std::string boot)
    : path_(std::move(path)), fd_(fd), run_id_(std::move(run_id)), boot_id_(std::move(boot)) {
  write({});
}

GroupRecord::~GroupRecord() {
  std::error_code ignored;
  // The name goes before the descriptor is closed, since closing releases the lock and a sweep
  // could then take the file for that of an ended run.
  fs::remove(path_, ignored);
  ::close(fd_);
}

base::Result<std::unique_ptr<GroupRecord>, std::string> GroupRecord::create(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::Err("could not create " + folder.string() + ": " + ec.message());
  auto id = new_run_id();
  if (!id) return base::Err(std::string("no random run id: ") + std::strerror(errno));
  const fs::path path = folder / (*id + std::string(kRecordExtension));
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return base::Err("could not create " + path.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return base::Err("could not lock " + path.string() + ": " + std::strerror(error));
  }
  return std::unique_ptr<GroupRecord>(new GroupRecord(path, fd, *id, boot_id()));
}

void GroupRecord::write(const std::map<pid_t, unsigned long long>& groups) {
  // The text goes in from offset 0 and the file is cut to its length only after a full write,
  // which removes the tail of a longer earlier list.
  std::string text = "run " + run_id_ + "\nboot " + boot_id_ + "\n";
  for (const auto& [leader, start] : groups) text += "group " + std::to_string(leader) + " " + std::to_string(start) + "\n";
  // In place: the lock belongs to this file, a replacement would not carry it.
  if (::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
    (void)::ftruncate(fd_, static_cast<off_t>(text.size()));
  }
}

std::optional<unsigned long long> process_start_time(pid_t pid) {
  auto stat = proc_stat(pid);
  if (!stat) return std::nullopt;
  return stat->start;
}

std::size_t end_strays(const fs::path& folder) {
  std::size_t ended = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != kRecordExtension) continue;
    // An flock belongs to one open of the file, so this second open conflicts even with a lock
    // this process holds, and its own record is skipped.
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // A run that still holds its file is alive: its children are its own business.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    ended += end_run(parse(read_bounded(entry.path())));
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
    ::close(fd);
  }
  return ended;
}

}  // namespace platform
