/*
 * Compresses text into one zlib stream held in memory. Each append() feeds input through
 * Impl::run, which collects the output in a shared buffer, and finish() flushes the rest and hands
 * the buffer over. The first failure is stored as text, and a non-empty text stops further work
 * until finish() returns it as an error.
 */
#include "columnar/export/zlib_compress.h"

#include <array>
#include <string>

#include <zlib.h>

namespace columnar::exporter {
namespace {

constexpr std::size_t kOutputChunkBytes = 65536;

}  // namespace

struct StreamingDeflater::Impl {
  z_stream stream{};
  bool initialised = false;
  std::string failure;
  std::vector<std::uint8_t> out;

  bool run(const Bytef* data, std::size_t size, int flush) {
    // zlib declares next_in without const by default, but deflate only reads the input.
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::array<Bytef, kOutputChunkBytes> chunk{};
    while (true) {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      int status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) {
        failure = stream.msg ? stream.msg : "deflate failed";
        return false;
      }
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
      // A full chunk may mean more output is waiting, so without Z_FINISH the loop ends only once
      // the input is used up and space is left over. With Z_FINISH it goes on until the stream's
      // end is written.
      if (flush == Z_FINISH ? status == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out != 0)) return true;
    }
  }
};

StreamingDeflater::StreamingDeflater() : impl_(std::make_unique<Impl>()) {
  if (deflateInit(&impl_->stream, kEntryCompressionLevel) == Z_OK) {
    impl_->initialised = true;
  } else {
    impl_->failure = "deflate initialisation failed";
  }
}

StreamingDeflater::~StreamingDeflater() {
  // A moved-from deflater has no impl_, and a failed deflateInit leaves nothing to end.
  if (impl_ && impl_->initialised) deflateEnd(&impl_->stream);
}

// Only the pointer moves; the z_stream keeps its address, which zlib's internal state refers back
// to.
StreamingDeflater::StreamingDeflater(StreamingDeflater&&) noexcept = default;
StreamingDeflater& StreamingDeflater::operator=(StreamingDeflater&&) noexcept = default;

void StreamingDeflater::append(std::string_view text) {
  if (!impl_->failure.empty() || text.empty()) return;
  // Pieces beyond uInt's range go in slices.
  constexpr std::size_t kSlice = 1u << 30;
  // With 2.5 GiB of text this makes three runs: 1, 1 and 0.5 GiB.
  while (!text.empty()) {
    std::size_t take = std::min(text.size(), kSlice);
    if (!impl_->run(reinterpret_cast<const Bytef*>(text.data()), take, Z_NO_FLUSH)) return;
    text.remove_prefix(take);
  }
}

CacheResult<std::vector<std::uint8_t>> StreamingDeflater::finish() {
  if (impl_->failure.empty()) impl_->run(nullptr, 0, Z_FINISH);
  if (!impl_->failure.empty()) return base::Err(ColumnarError::io(impl_->failure));
  return std::move(impl_->out);
}

CacheResult<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> bytes) {
  StreamingDeflater deflater;
  deflater.append(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return deflater.finish();
}

}  // namespace columnar::exporter
