// A test fixture owning a fresh temporary folder in which LaTeX sources are typeset
// with pdflatex; the folder goes with the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

}  // namespace folioscan_test
