// Runs the built folioscan program with a command line and collects what it writes
// to standard output, for the tests that drive it from outside.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace folioscan::testing {

// `args` goes to the shell as written (a redirection such as "2>&1" included);
// `exit_code` is the program's exit status, -1 when it did not exit normally.
inline std::string run_folioscan(const std::string& args, int& exit_code) {
  const std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan " + args;
  std::string out;
  exit_code = -1;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) exit_code = WEXITSTATUS(status);
  return out;
}

}  // namespace folioscan::testing
