// Typesetting a LaTeX source into PDF bytes on the spot, for tests that need
// a real producer's output. None when the engine is missing or fails, so the
// caller can skip.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace folioscan::testing {

inline bool have_tool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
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
