/*
 * Finds a packed file by exact key, unpacks it into memory and picks a MIME type from the key's
 * ending. The lookup is a binary search, so it relies on the table's sort order. A failed lookup
 * or unpacking comes back as null or an empty optional, never as partial data.
 */
#include "framework/gtk/asset_table.h"

#include <algorithm>
#include <cstring>

#include <brotli/decode.h>

namespace framework::gtk {

const PackedAsset* AssetTable::find(std::string_view key) const {
  const PackedAsset* end = files + count;
  const PackedAsset* it =
      std::lower_bound(files, end, key, [](const PackedAsset& a, std::string_view k) { return a.key < k; });
  return it != end && it->key == key ? it : nullptr;
}

std::optional<std::string> unpack_asset(const PackedAsset& asset) {
  std::string out(asset.unpacked_size, '\0');
  std::size_t out_size = out.size();
  // One byte of slack shows a stream that would unpack to more than recorded.
  out.push_back('\0');
  // Goes in as the buffer's size and comes back as the bytes written. With 100 recorded, the
  // buffer has 101: a stream giving 99 or 101 fails the comparison, and a longer one fails to
  // decode.
  std::size_t capacity = out.size();
  BrotliDecoderResult r =
      BrotliDecoderDecompress(asset.size, asset.data, &capacity, reinterpret_cast<uint8_t*>(out.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || capacity != out_size) return std::nullopt;
  out.resize(out_size);
  return out;
}

const char* mime_type_for(std::string_view key) {
  struct Entry {
    const char* ext;
    const char* mime;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html"},         {".js", "text/javascript"},  {".mjs", "text/javascript"},
      {".css", "text/css"},           {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},          {".ico", "image/x-icon"},    {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},       {".woff", "font/woff"},      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
  };
  for (const auto& t : kTypes) {
    std::size_t n = std::strlen(t.ext);
    // The length test keeps the subtraction from wrapping on short keys. Matching is
    // case-sensitive.
    if (key.size() >= n && key.substr(key.size() - n) == t.ext) return t.mime;
  }
  return "application/octet-stream";
}

}  // namespace framework::gtk
