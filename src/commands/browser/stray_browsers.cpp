#include "commands/browser/stray_browsers.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace commands::browser {
namespace {

// How long ended browsers get to go before their folders are deleted anyway.
constexpr std::chrono::seconds kEndWait{3};
constexpr std::chrono::milliseconds kEndPoll{20};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Field 22 of /proc/PID/stat: the start time in clock ticks after boot.
std::optional<unsigned long long> start_time(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long start = 0;
  if (!(fields >> start)) return std::nullopt;
  return start;
}

// Ended: no such process any more, or one that only waits to be reaped.
bool gone(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

bool names_folder(pid_t pid, const std::vector<std::string>& arguments) {
  std::string cmdline = read_text("/proc/" + std::to_string(pid) + "/cmdline");
  for (const auto& argument : arguments) {
    for (std::size_t at = cmdline.find(argument); at != std::string::npos; at = cmdline.find(argument, at + 1)) {
      const std::size_t end = at + argument.size();
      if ((at == 0 || cmdline[at - 1] == '\0') && (end == cmdline.size() || cmdline[end] == '\0')) return true;
    }
  }
  return false;
}

}  // namespace

void record_browser(const std::filesystem::path& profile, pid_t pid) {
  const auto start = start_time(pid);
  if (!start) return;
  std::ofstream(profile / std::string(kBrowserRecordFile), std::ios::trunc) << pid << ' ' << *start << '\n';
}

std::size_t end_stray_browsers(const std::filesystem::path& profile_root) {
  std::error_code ec;
  std::vector<pid_t> ended;
  std::vector<std::string> folders;  // as the browsers' --user-data-dir arguments
  for (const auto& entry : std::filesystem::directory_iterator(profile_root, ec)) {
    std::istringstream record(read_text(entry.path() / std::string(kBrowserRecordFile)));
    long long pid = 0;
    unsigned long long recorded_start = 0;
    if (!(record >> pid >> recorded_start) || pid <= 1) continue;
    folders.push_back("--user-data-dir=" + entry.path().string());
    if (start_time(static_cast<pid_t>(pid)) != recorded_start) continue;
    // The browser leads the group its helpers run in.
    ::kill(static_cast<pid_t>(-pid), SIGKILL);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ended.push_back(static_cast<pid_t>(pid));
  }
  if (folders.empty()) return 0;
  // Helpers that left the group still name the profile folder.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(id));
    if (pid != ::getpid() && names_folder(pid, folders)) ::kill(pid, SIGKILL);
  }
  // Gone (or reaped by whoever adopted them) before their folders are deleted.
  const auto deadline = std::chrono::steady_clock::now() + kEndWait;
  for (pid_t pid : ended) {
    while (!gone(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kEndPoll);
  }
  return ended.size();
}

}  // namespace commands::browser
