// The built-in binary CMap directory (pdf.js binary CMap files compiled into
// the program) and the loader that lets FOLIOSCAN_BCMAPS_DIR take precedence.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace folioscan::fonts::tounicode {

struct BuiltinFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// 168 binary CMaps and their LICENSE, in byte order of the names.
inline constexpr std::size_t kBuiltinBcmapFileCount = 169;
extern const BuiltinFile kBuiltinBcmapFiles[kBuiltinBcmapFileCount];

// A built-in file by exact (case-sensitive) name.
const BuiltinFile* builtin_bcmaps_get_entry(std::string_view name);

// Loaded CMap bytes: borrowed from the built-in set, or read from the override
// directory.
class BcmapBytes {
 public:
  explicit BcmapBytes(std::string_view borrowed) : data_(borrowed) {}
  explicit BcmapBytes(std::string owned) : data_(std::move(owned)) {}
  std::string_view view() const {
    if (auto* s = std::get_if<std::string>(&data_)) return *s;
    return std::get<std::string_view>(data_);
  }

 private:
  std::variant<std::string_view, std::string> data_;
};

// Override files larger than this are not read (the largest built-in is 54 kB).
inline constexpr std::size_t kMaxBcmapFileBytes = std::size_t{16} << 20;

// The bytes of "NAME.bcmap": from the FOLIOSCAN_BCMAPS_DIR directory when it
// holds the file (read anew on every call), else built in, else none. A name
// that is not a plain file name is never joined to the directory.
std::optional<BcmapBytes> load_bcmap_bytes(std::string_view file_name);

}  // namespace folioscan::fonts::tounicode
