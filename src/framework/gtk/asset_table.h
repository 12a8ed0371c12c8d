// AssetTable: the packed interface files built into the program. Each file is one
// Brotli stream; its unpacked size is known at build time, which caps decompression.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework::gtk {

struct PackedAsset {
  const char* key;  // "/index.html", "/assets/app.js"
  const unsigned char* data;
  std::size_t size;
  std::size_t unpacked_size;
};

struct AssetTable {
  const PackedAsset* files = nullptr;
  std::size_t count = 0;  // files are sorted by key
  // "'sha256-...'" of every script file, in ascending byte order.
  std::vector<std::string> script_hashes;

  const PackedAsset* find(std::string_view key) const;
};

// The unpacked bytes; none when the stream is corrupt or does not give exactly the
// recorded size.
std::optional<std::string> unpack_asset(const PackedAsset& asset);

// The MIME type by file extension ("text/html", "text/javascript", ...).
const char* mime_type_for(std::string_view key);

}  // namespace framework::gtk
