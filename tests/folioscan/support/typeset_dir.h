// A test fixture owning a fresh temporary folder in which LaTeX sources are typeset
// with pdflatex; the folder goes with the test. For a test that wants only the
// bytes, typeset_bytes does the same in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace folioscan_test {

class TypesetDirTest : public ::testing::Test {
 protected:
  explicit TypesetDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + std::to_string(rd()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The PDF typeset from `tex`, or an empty path when pdflatex fails.
  std::filesystem::path typeset(const std::string& name, const std::string& tex) {
    std::ofstream(dir_ / (name + ".tex")) << tex;
    const std::string cmd = "cd '" + dir_.string() + "' && pdflatex -interaction=nonstopmode -halt-on-error " + name +
                            ".tex >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return dir_ / (name + ".pdf");
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

// What pdflatex made of one source, typeset in a folder of its own that goes
// afterwards: the PDF's bytes and those of one named file beside it (the .toc
// of a contents list); both empty when the source does not typeset.
struct TypesetBytes {
  std::string pdf;
  std::string beside;
};

// `runs` passes (two fill a contents list); the source is t.tex.
inline TypesetBytes typeset_bytes(const std::string& source, int runs = 1, const std::string& beside = "") {
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("folioscan-typeset-" + std::to_string(rd()) + "-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "t.tex") << source;
  const std::string cmd =
      "cd '" + dir.string() + "' && pdflatex -interaction=nonstopmode -halt-on-error t.tex >/dev/null 2>&1";
  bool typeset = true;
  for (int i = 0; i < runs && typeset; ++i) typeset = std::system(cmd.c_str()) == 0;
  TypesetBytes out;
  const auto read = [&](const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  if (typeset) {
    out.pdf = read("t.pdf");
    if (!beside.empty()) out.beside = read(beside);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return out;
}

}  // namespace folioscan_test
