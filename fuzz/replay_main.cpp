// Runs a fuzz target over files instead of under libFuzzer: every file named on the
// command line, and every file below every folder named (in name order). Lets the
// ordinary build replay the seeds and the inputs of past crashes as a test.
//
// A replay that read nothing checked nothing: a named path that is missing, a folder
// without inputs and a file that cannot be read each fail the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The inputs at `root` (itself when a file), or none when it cannot be listed.
std::optional<std::vector<std::filesystem::path>> inputs_below(const std::filesystem::path& root) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(root, ec)) return std::vector<std::filesystem::path>{root};
  if (!std::filesystem::is_directory(root, ec)) return std::nullopt;
  std::vector<std::filesystem::path> out;
  std::filesystem::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && it->path().filename().string().front() != '.') out.push_back(it->path());
  }
  if (ec) return std::nullopt;
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::vector<char>> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    const auto inputs = inputs_below(argv[i]);
    if (!inputs) {
      std::fprintf(stderr, "replay: %s is no readable file or folder\n", argv[i]);
      return 1;
    }
    if (inputs->empty()) {
      std::fprintf(stderr, "replay: %s holds no inputs\n", argv[i]);
      return 1;
    }
    for (const auto& path : *inputs) {
      const auto bytes = read_bytes(path);
      if (!bytes) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
      }
      std::fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), bytes->size());
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
      ++count;
    }
  }
  std::fprintf(stderr, "replayed %zu inputs\n", count);
  return 0;
}
