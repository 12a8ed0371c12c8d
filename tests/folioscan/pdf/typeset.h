// Typesetting a LaTeX source into PDF bytes on the spot, for tests that need
// a real producer's output. None when the engine is missing or fails.
//
// A generated-document test may skip only where its typesetter (or another tool it
// runs) is missing, and not even then where every test has to run (scripts/test
// sets VANTRELO_REQUIRE_ALL=1 where setup has installed them all). A source that
// does not typeset, or a PDF that does not open or extract, fails the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace folioscan::testing {

inline bool have_tool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool every_test_must_run() {
  const char* value = std::getenv("VANTRELO_REQUIRE_ALL");
  return value && std::string_view(value) == "1";
}

// Runs `engine` `runs` times (cross references and tagging want two) in a
// fresh temporary folder, which is removed afterwards.
inline std::optional<std::string> typeset_latex(const std::string& tex, int runs = 1,
                                                const std::string& engine = "pdflatex") {
  if (!have_tool(engine)) return std::nullopt;
  namespace fs = std::filesystem;
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() /
                       ("folioscan-tex-" + std::to_string(rd()) + "-" +
                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  std::ofstream(dir / "t.tex") << tex;
  const std::string cmd =
      "cd '" + dir.string() + "' && " + engine + " -interaction=nonstopmode -halt-on-error t.tex >/dev/null 2>&1";
  bool ok = true;
  for (int i = 0; i < runs && ok; ++i) ok = std::system(cmd.c_str()) == 0;
  std::optional<std::string> bytes;
  if (ok) {
    std::ifstream in(dir / "t.pdf", std::ios::binary);
    bytes.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return bytes;
}

}  // namespace folioscan::testing

// Skips the test where `tool` is missing, or fails it there when every test must run.
#define FOLIOSCAN_NEEDS_TOOL(tool)                                                    \
  do {                                                                                \
    if (!::folioscan::testing::have_tool(tool)) {                                     \
      if (::folioscan::testing::every_test_must_run()) FAIL() << (tool) << " is missing"; \
      GTEST_SKIP() << (tool) << " is missing";                                        \
    }                                                                                 \
  } while (0)
