/*
 * Reads each numeric folder under /proc once, recording every process's name and its parent, then
 * walks that record down from the root without recursion. The root itself is not reported.
 */
#include "commands/support/process_tree.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace testing_support {

std::vector<pid_t> descendants_named(pid_t root, std::string_view name) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::map<pid_t, std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    // The name may itself contain spaces or a closing parenthesis, so the last one ends it. A
    // process that exited since the listing gives empty text and is skipped.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    const pid_t pid = static_cast<pid_t>(std::stol(id));
    children[parent].push_back(pid);
    names[pid] = stat.substr(open + 1, close - open - 1);
  }
  // "WebKitWebProcess" has 16 characters, so it is compared as "WebKitWebProces".
  const std::string prefix(name.substr(0, 15));
  std::vector<pid_t> found, pending{root};
  while (!pending.empty()) {
    const pid_t p = pending.back();
    pending.pop_back();
    for (pid_t c : children[p]) {
      if (names[c].rfind(prefix, 0) == 0) found.push_back(c);
      // Queued whether or not the name matched, so a match below a differently named process is
      // still found.
      pending.push_back(c);
    }
  }
  return found;
}

}  // namespace testing_support
