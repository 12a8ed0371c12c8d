// A unique temporary folder per test, removed at the end (tests run in parallel).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace store::testing {

// Creates a folder under the system's temporary directory and removes it with the object. The name
// joins the process id, a counter and the test name, so parallel processes and several folders in
// one test stay apart: process 4711 starts with 4711-0 and goes on with 4711-1.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("vantrelo-store-") + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++) + "-" + (info ? info->name() : "test");
    for (char& c : name) {
      // Parameterized test names contain slashes, which would turn the name into nested folders.
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing, which would end the program
    // from a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& child) const { return path_ / child; }

 private:
  std::filesystem::path path_;
};

}  // namespace store::testing
