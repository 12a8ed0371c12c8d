// A zip written byte by byte, for archives the project's own writer never makes:
// entries compressed with LZMA, XZ or zstd, a checksum that lies, an encrypted flag.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace store::bundle::testing {

struct RawEntry {
  std::string name;
  uint16_t method = 0;
  std::vector<uint8_t> payload;  // the bytes as they stand in the archive
  std::vector<uint8_t> data;     // what they decode to (its size and CRC are declared)
  uint16_t flags = 0;
  int crc_offset = 0;  // added to the declared CRC
  std::vector<uint8_t> extra;  // the extra field, in both headers
};

inline std::vector<uint8_t> raw_zip(const std::vector<RawEntry>& entries) {
  std::vector<uint8_t> out, central;
  auto put = [](std::vector<uint8_t>& to, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (const RawEntry& e : entries) {
    uint32_t crc = static_cast<uint32_t>(crc32(0L, e.data.data(), static_cast<uInt>(e.data.size())) + e.crc_offset);
    uint32_t offset = static_cast<uint32_t>(out.size());
    auto header = [&](std::vector<uint8_t>& to, bool local) {
      put(to, local ? 0x04034b50 : 0x02014b50, 4);
      if (!local) put(to, 63, 2);  // made by
      put(to, 63, 2);              // needed to extract
      put(to, e.flags, 2);
      put(to, e.method, 2);
      put(to, 0, 2);       // time
      put(to, 0x21, 2);    // date
      put(to, crc, 4);
      put(to, e.payload.size(), 4);
      put(to, e.data.size(), 4);
      put(to, e.name.size(), 2);
      put(to, e.extra.size(), 2);
      if (!local) {
        put(to, 0, 2);  // comment
        put(to, 0, 2);  // disk
        put(to, 0, 2);  // internal attributes
        put(to, 0, 4);  // external attributes
        put(to, offset, 4);
      }
      to.insert(to.end(), e.name.begin(), e.name.end());
      to.insert(to.end(), e.extra.begin(), e.extra.end());
    };
    header(out, true);
    out.insert(out.end(), e.payload.begin(), e.payload.end());
    header(central, false);
  }
  uint32_t central_at = static_cast<uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, central.size(), 4);
  put(out, central_at, 4);
  put(out, 0, 2);
  return out;
}

}  // namespace store::bundle::testing
