/*
 * Makes zlib streams with one-shot compression and reads them back through the streaming inflate
 * calls, so a test can prepare input of known text or exact length and compare what comes out.
 */
#include "columnar/support/zlib_bytes.h"

#include <zlib.h>

namespace columnar::testing {

std::string zlib_of(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 6);
  out.resize(size);
  return out;
}

// Text is returned only when inflate reaches the end of the stream, checksum included. A stream
// cut short leaves inflate unable to progress, so it answers Z_BUF_ERROR and the marker is
// returned.
std::string inflate_all(std::string_view stream) {
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    if (status == Z_BUF_ERROR) break;
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : "<invalid>";
}

}  // namespace columnar::testing

#include <random>

namespace columnar::testing {

std::string zlib_stream_of_size(std::size_t size) {
  std::mt19937 random(7);
  // Stored blocks add a small overhead, so the payload is searched downwards from `size`. For 111
  // bytes it stops at 100: 2 of header, 5 for one block, 4 of checksum. No match, as for 11 or
  // less, gives an empty string.
  for (std::size_t payload = size; payload + 400 > size && payload > 0; --payload) {
    std::string data(payload, '\0');
    for (auto& c : data) c = static_cast<char>(random());
    uLongf out_size = compressBound(static_cast<uLong>(payload));
    std::string out(out_size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &out_size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(payload), 0);
    if (out_size == size) {
      out.resize(out_size);
      return out;
    }
  }
  return {};
}

}  // namespace columnar::testing
