// The harness package extraction on an untrusted download: the input is the
// package file (tar, usually in gzip), extracted into a fresh staging folder, once
// for a single executable and once for a whole platform folder.
//
// Properties: nothing is written beside the staging folder; below it there are
// only plain files and folders, no links, no set-id or other-writable modes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "commands/harness/extract_archive.h"

namespace {

namespace fs = std::filesystem;

// A private folder for the whole run in the temporary folder, removed at exit.
class WorkRoot {
 public:
  WorkRoot() {
    std::string pattern = (fs::temp_directory_path() / "fuzz-harness-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~WorkRoot() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& work_root() {
  static const WorkRoot root;
  return root.path();
}

void check_staging(const fs::path& staging) {
  std::error_code ec;
  if (!fs::exists(staging, ec)) return;  // refused before anything was made
  for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat info;
    if (::lstat(it->path().c_str(), &info) != 0) std::abort();
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) std::abort();
    if (info.st_mode & (S_ISUID | S_ISGID | S_ISVTX | S_IWOTH | S_IWGRP)) std::abort();
  }
  if (ec) std::abort();
}

void extract_once(const fs::path& archive, const fs::path& binary, const std::optional<fs::path>& extract_dir) {
  const fs::path staging = work_root() / "staging";
  (void)commands::harness::extract_harness_archive(archive, staging, binary, extract_dir);
  check_staging(staging);
  // The run's folder holds the package file and the staging folder, nothing else.
  for (const auto& entry : fs::directory_iterator(work_root())) {
    if (entry.path() != archive && entry.path() != staging) std::abort();
  }
  fs::remove_all(staging);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = work_root() / "package.tgz";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  extract_once(archive, "bin/tool", std::nullopt);
  extract_once(archive, "vendor/x86_64/tool", fs::path("vendor/x86_64"));
  return 0;
}
