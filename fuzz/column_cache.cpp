// The column cache's outside input: its three record files as read back from disk
// (another program may have written them) and the bytes of a fetched column before
// they are cached.
//
// Properties: a record file the reader accepts, written again by the cache's
// writer, reads back equal; the zlib check agrees with a whole-buffer inflate, takes
// the input compressed by zlib and refuses it cut short.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "base/json/json_value_reader.h"
#include "columnar/fetch/validate_zlib.h"
#include "columnar/records.h"

namespace {

template <typename Parse, typename Write>
void check_record_round_trip(std::string_view text, Parse parse, Write write) {
  auto read = parse(text);
  if (!read.ok()) return;
  auto again = parse(write(*read));
  if (!again.ok() || !(*again == *read)) std::abort();
}

// Inflates with all the input at hand; true when one whole stream ends in it.
bool inflates_whole(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) std::abort();
  std::vector<Bytef> sink(1 << 16);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = sink.data();
    stream.avail_out = static_cast<uInt>(sink.size());
    status = inflate(&stream, Z_NO_FLUSH);
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

void check_zlib(std::span<const std::uint8_t> bytes) {
  if (columnar::fetch::validate_zlib(bytes) != inflates_whole(bytes)) std::abort();
  uLongf packed_size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<Bytef> packed(packed_size);
  if (compress(packed.data(), &packed_size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) std::abort();
  packed.resize(packed_size);
  if (!columnar::fetch::validate_zlib(packed)) std::abort();
  if (columnar::fetch::validate_zlib(std::span(packed).first(packed.size() - 1))) std::abort();
  // Bytes after the stream's end are not looked at.
  packed.insert(packed.end(), bytes.begin(), bytes.end());
  if (!columnar::fetch::validate_zlib(packed)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_record_round_trip(text, columnar::parse_manifest_snapshot, columnar::manifest_snapshot_text);
  check_record_round_trip(text, columnar::parse_generation_meta, columnar::generation_meta_text);
  check_record_round_trip(text, columnar::parse_db_state, columnar::db_state_text);
  // The commands' `entries` argument, as the interface sends it.
  if (auto value = base::json::read_json_value(text); value.ok()) {
    (void)columnar::manifest_entries_from_value(*value);
  }
  check_zlib(std::span(data, size));
  return 0;
}
