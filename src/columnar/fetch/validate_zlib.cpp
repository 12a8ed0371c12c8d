#include "columnar/fetch/validate_zlib.h"

#include <algorithm>
#include <array>

#include <zlib.h>

namespace columnar::fetch {
namespace {

constexpr std::size_t kInputChunkBytes = 32768;
constexpr std::size_t kOutputChunkBytes = 8192;

}  // namespace

bool validate_zlib(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  std::array<Bytef, kOutputChunkBytes> sink{};
  std::size_t offset = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0) {
      if (offset == bytes.size()) break;  // the stream has not ended: cut short
      const std::size_t take = std::min(kInputChunkBytes, bytes.size() - offset);
      stream.next_in = const_cast<Bytef*>(bytes.data() + offset);
      stream.avail_in = static_cast<uInt>(take);
      offset += take;
    }
    stream.next_out = sink.data();
    stream.avail_out = static_cast<uInt>(sink.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // No progress with input left and room to write cannot happen in a sound stream.
    if (status == Z_BUF_ERROR && stream.avail_in == 0) status = Z_OK;
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

}  // namespace columnar::fetch
