// Lookup in the built-in binary CMap directory and the override folder.
#include "folioscan/fonts/builtin_bcmaps.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/text/utf8.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::tounicode {

// Finds the bytes of a named CMap file, trying the override directory before the compiled-in
// table. load_bcmap_bytes checks the name and asks read_override, whose every failure falls
// through to the exact-name search here. Built-in bytes are borrowed, while override bytes are
// owned by the returned BcmapBytes.
const BuiltinFile* builtin_bcmaps_get_entry(std::string_view name) {
  for (const auto& f : kBuiltinBcmapFiles) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

namespace {

// Separators, a colon or ".." could lead the joined path out of the directory, and a NUL could cut
// the name short.
bool is_plain_file_name(std::string_view n) {
  if (n.empty() || n == "." || n == "..") return false;
  return n.find_first_of("/\\:") == std::string_view::npos && n.find('\0') == std::string_view::npos;
}

std::optional<std::string> read_override(std::string_view dir, std::string_view name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::path(std::string(dir)) / std::string(name);
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(p, ec);
  // The size is checked before the buffer is allocated.
  if (ec || size > kMaxBcmapFileBytes) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that yields fewer bytes than its reported size is dropped, not returned padded with
  // zeros.
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<BcmapBytes> load_bcmap_bytes(std::string_view file_name) {
  const char* dir = std::getenv("FOLIOSCAN_BCMAPS_DIR");
  if (dir && *dir && base::text::is_valid_utf8(dir) && is_plain_file_name(file_name)) {
    if (auto bytes = read_override(dir, file_name)) return BcmapBytes(std::move(*bytes));
  }
  if (const auto* f = builtin_bcmaps_get_entry(file_name)) {
    return BcmapBytes(std::string_view(reinterpret_cast<const char*>(f->data), f->size));
  }
  return std::nullopt;
}

}  // namespace folioscan::fonts::tounicode
