/*
 * Exercises the logger through real files in the temp folder: which level each target gets, what a
 * line looks like, how files rotate under several threads, and how a failed set-up is reported.
 * Loggers are taken by target name, and init puts a configuration in force for the process,
 * loggers taken earlier included. The tests that read files turn standard output off, log, and
 * then read back without closing anything, so a line must be in its file once the call returns.
 */
#include "base/log/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/remove_folder.h"

namespace {

namespace fs = std::filesystem;
using base::log::Level;

// Only names the folder and clears leftovers; making it is left to init. The process id keeps runs
// side by side apart.
fs::path fresh_dir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("vantrelo-log-" + name + "-" + std::to_string(::getpid()));
  test_support::remove_folder(dir);
  return dir;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Log, LevelsFollowTheMostSpecificCap) {
  base::log::LogConfig config;
  struct Case {
    const char* target;
    Level level;
  };
  // A cap covers its own name and whatever follows it after a double colon: curl::multi falls
  // under curl, while curly and curl: do not and stay at trace.
  const Case cases[] = {
      {"vantrelo_desktop_lib", Level::kTrace},
      {"curl", Level::kInfo},
      {"curl::multi", Level::kInfo},
      {"curly", Level::kTrace},
      {"curl:", Level::kTrace},
      {"tls::handshake", Level::kInfo},
      {"beast::http::parser", Level::kInfo},
      {"http2", Level::kInfo},
      {"http_util", Level::kInfo},
      {"tracing", Level::kInfo},
      {"store::localdb", Level::kTrace},
  };
  for (const auto& c : cases) EXPECT_EQ(base::log::level_for_target(config, c.target), c.level) << c.target;
  // For curl::multi::socket both curl and curl::multi apply, and the longer name decides.
  config.caps.push_back({"curl::multi", Level::kDebug});
  EXPECT_EQ(base::log::level_for_target(config, "curl::multi::socket"), Level::kDebug);
  EXPECT_EQ(base::log::level_for_target(config, "curl::easy"), Level::kInfo);
}

TEST(Log, UsableBeforeInit) {
  // The set-up is shared by the process, so this test stands ahead of those that call init.
  auto log = base::log::logger("tests::before_init");
  EXPECT_TRUE(log.enabled(Level::kTrace));
  log.info("written to standard output: {}", 1);
}

TEST(Log, WritesCappedTargetsAndTheLineLayoutToTheFile) {
  fs::path dir = fresh_dir("layout") / "logs";
  // A logger taken before init follows the new set-up.
  auto early = base::log::logger("curl::multi");
  base::log::LogConfig config;
  config.logs_dir = dir;
  config.to_stdout = false;
  ASSERT_TRUE(base::log::init(config).ok());
  auto shell = base::log::logger("vantrelo_desktop_lib");
  shell.debug("debug of an uncapped target {}", 7);
  shell.error("an error");
  early.debug("dropped: below the cap");
  early.info("kept: info of a capped target");
  base::log::logger("curl").trace("dropped too");
  base::log::logger("curly").trace("kept: not a sub-target");

  std::string text = read_file(dir / base::log::kDefaultLogFileName);
  // The target part takes no digits, so a line from a target such as http2 would fail the match.
  std::regex line(R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[([a-z_:]+)\]\[([A-Z]+)\] (.*))");
  std::vector<std::string> seen;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    seen.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "vantrelo_desktop_lib DEBUG debug of an uncapped target 7",
                      "vantrelo_desktop_lib ERROR an error",
                      "curl::multi INFO kept: info of a capped target",
                      "curly TRACE kept: not a sub-target",
                  }));
  test_support::remove_folder(dir.parent_path());
}

TEST(Log, FilesRotateAt40000Bytes) {
  fs::path dir = fresh_dir("rotate");
  base::log::LogConfig config;
  config.logs_dir = dir;
  config.to_stdout = false;
  ASSERT_TRUE(base::log::init(config).ok());
  auto log = base::log::logger("tests::rotate");
  std::string payload(200, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) log.info("{} {} {}", t, i, payload);
    });
  }
  for (auto& w : writers) w.join();
  size_t files = 0;
  size_t lines = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    ++files;
    EXPECT_LE(fs::file_size(entry.path()), base::log::kMaxLogFileBytes) << entry.path();
    std::string text = read_file(entry.path());
    for (char c : text) lines += c == '\n';
  }
  // About 96 KB in all: the current file and two rotated ones, no line torn.
  EXPECT_GE(files, 3u);
  EXPECT_LE(files, 1 + base::log::kRotatedLogFiles);
  // Four writers with 100 lines each; a smaller count would mean lines lost in a race or deleted
  // by rotation.
  EXPECT_EQ(lines, 400u);
  test_support::remove_folder(dir);
}

TEST(Log, InitFailsOnAFolderThatCannotBeMade) {
  fs::path dir = fresh_dir("blocked");
  fs::create_directories(dir.parent_path());
  { std::ofstream(dir.string()) << "a file where the folder should be"; }
  base::log::LogConfig config;
  // The parent is a plain file, so the folder cannot be created below it.
  config.logs_dir = dir / "logs";
  auto r = base::log::init(config);
  EXPECT_FALSE(r.ok());
  fs::remove(dir);
}

}  // namespace
