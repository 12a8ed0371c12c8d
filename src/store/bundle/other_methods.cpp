// liblzma and libzstd under the research archive reader, for the methods the
// system's libzip lacks. The compressed bytes arrive as libzip reads them, so an
// archive of thousands of such entries is read in one pass, like any other.
#include "store/bundle/other_methods.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace store::bundle {
namespace {

constexpr int32_t kMethodLzma = 14;
constexpr int32_t kMethodZstd = 93;
constexpr int32_t kMethodXz = 95;

// What one pull asks of the archive: the size libzip itself reads in.
constexpr std::size_t kCompressedChunkBytes = std::size_t{1} << 16;
// The zip LZMA header: a two-byte encoder version, the two-byte size of the
// properties, then the properties (5 bytes for LZMA1).
constexpr std::size_t kLzmaVersionBytes = 2;
constexpr std::size_t kLzmaPropsLengthBytes = 2;
constexpr std::size_t kLzmaPropsBytes = 5;
// What an XZ entry's decoder may take: a dictionary of 64 MiB (xz -9) and its own
// tables fit; a stream that asks for more is refused rather than allocated.
constexpr uint64_t kMaxXzDecoderMemory = uint64_t{256} << 20;
// zstd's own default window bound (128 MiB); a frame that needs more is refused.
constexpr int kMaxZstdWindowLog = 27;

StoreError damaged(const std::string& name, std::string_view why) {
  return StoreError::io(fmt::format("the entry {} is damaged: {}", name, why));
}

std::string_view lzma_text(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_MEMLIMIT_ERROR: return "it needs too much memory to decode";
    case LZMA_FORMAT_ERROR: return "not LZMA data";
    case LZMA_OPTIONS_ERROR: return "unsupported LZMA options";
    case LZMA_DATA_ERROR: return "corrupt LZMA data";
    case LZMA_BUF_ERROR: return "the LZMA data ends early";
    default: return "LZMA error";
  }
}

struct LzmaStream {
  lzma_stream stream = LZMA_STREAM_INIT;
  LzmaStream() = default;
  LzmaStream(const LzmaStream&) = delete;
  LzmaStream& operator=(const LzmaStream&) = delete;
  ~LzmaStream() { lzma_end(&stream); }
};

struct ZstdFree {
  void operator()(ZSTD_DStream* stream) const { ZSTD_freeDStream(stream); }
};

}  // namespace

struct MethodDecoder::Impl {
  std::string name;
  int32_t method = 0;
  uint64_t declared = 0;
  uint32_t expected_crc = 0;
  CompressedSource source;
  std::vector<uint8_t> input = std::vector<uint8_t>(kCompressedChunkBytes);
  std::size_t input_at = 0;
  std::size_t input_end = 0;
  bool input_done = false;
  bool finished = false;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::unique_ptr<LzmaStream> lzma;
  std::unique_ptr<ZSTD_DStream, ZstdFree> zstd;

  // Tops the input up when it is used up; false once the compressed bytes have ended.
  Result<bool> fill() {
    if (input_at < input_end) return true;
    if (input_done) return false;
    TRY_ASSIGN(std::size_t n, source(input));
    input_at = 0;
    input_end = n;
    if (n == 0) input_done = true;
    return n > 0;
  }

  // The next `n` bytes of the compressed data, for the LZMA header.
  Result<std::vector<uint8_t>> take(std::size_t n) {
    std::vector<uint8_t> out;
    while (out.size() < n) {
      TRY_ASSIGN(bool more, fill());
      if (!more) return base::Err(damaged(name, "the LZMA header ends early"));
      std::size_t step = std::min(n - out.size(), input_end - input_at);
      out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(input_at),
                 input.begin() + static_cast<std::ptrdiff_t>(input_at + step));
      input_at += step;
    }
    return out;
  }

  Result<void> open_lzma() {
    TRY_ASSIGN(std::vector<uint8_t> head, take(kLzmaVersionBytes + kLzmaPropsLengthBytes));
    std::size_t props_length = head[2] | (std::size_t{head[3]} << 8);
    if (props_length != kLzmaPropsBytes) return base::Err(damaged(name, "unsupported LZMA properties"));
    TRY_ASSIGN(std::vector<uint8_t> props, take(props_length));
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, props.data(), props.size()) != LZMA_OK) {
      return base::Err(damaged(name, "unsupported LZMA properties"));
    }
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // Nothing refers further back than the output is long, so a dictionary larger
    // than the declared size is only memory an archive could make us take.
    uint64_t needed = std::max<uint64_t>(declared, LZMA_DICT_SIZE_MIN);
    if (options->dict_size > needed) options->dict_size = static_cast<uint32_t>(needed);
    // The size is known, so the end marker may be there or not (writers differ).
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options->ext_size_low = static_cast<uint32_t>(declared);
    options->ext_size_high = static_cast<uint32_t>(declared >> 32);
    lzma = std::make_unique<LzmaStream>();
    lzma_ret ret = lzma_raw_decoder(&lzma->stream, filters);
    std::free(options);
    if (ret != LZMA_OK) return base::Err(damaged(name, lzma_text(ret)));
    return base::Ok();
  }

  Result<void> open_xz() {
    lzma = std::make_unique<LzmaStream>();
    lzma_ret ret = lzma_stream_decoder(&lzma->stream, kMaxXzDecoderMemory, 0);
    if (ret != LZMA_OK) return base::Err(damaged(name, lzma_text(ret)));
    return base::Ok();
  }

  Result<void> open_zstd() {
    zstd.reset(ZSTD_createDStream());
    if (!zstd) return base::Err(StoreError::io("out of memory"));
    ZSTD_DCtx_setParameter(zstd.get(), ZSTD_d_windowLogMax, kMaxZstdWindowLog);
    return base::Ok();
  }

  Result<std::size_t> read_lzma(std::span<uint8_t> out) {
    lzma_stream& s = lzma->stream;
    s.next_out = out.data();
    s.avail_out = out.size();
    while (s.avail_out > 0 && !finished) {
      TRY_ASSIGN(bool more, fill());
      s.next_in = input.data() + input_at;
      s.avail_in = input_end - input_at;
      lzma_ret ret = lzma_code(&s, more ? LZMA_RUN : LZMA_FINISH);
      input_at = input_end - s.avail_in;
      if (ret == LZMA_STREAM_END) {
        finished = true;
      } else if (ret != LZMA_OK) {
        return base::Err(damaged(name, lzma_text(ret)));
      } else if (!more && s.avail_out > 0) {
        return base::Err(damaged(name, lzma_text(LZMA_BUF_ERROR)));
      }
    }
    return out.size() - s.avail_out;
  }

  Result<std::size_t> read_zstd(std::span<uint8_t> out) {
    ZSTD_outBuffer to{out.data(), out.size(), 0};
    while (to.pos < to.size && !finished) {
      TRY_ASSIGN(bool more, fill());
      if (!more) return base::Err(damaged(name, "the zstd data ends early"));
      ZSTD_inBuffer from{input.data() + input_at, input_end - input_at, 0};
      std::size_t left = ZSTD_decompressStream(zstd.get(), &to, &from);
      input_at += from.pos;
      if (ZSTD_isError(left)) return base::Err(damaged(name, ZSTD_getErrorName(left)));
      // A frame is complete: the entry is too unless another frame follows.
      if (left == 0) {
        TRY_ASSIGN(bool rest, fill());
        if (!rest) finished = true;
      }
    }
    return to.pos;
  }
};

MethodDecoder::MethodDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MethodDecoder::MethodDecoder(MethodDecoder&&) noexcept = default;
MethodDecoder& MethodDecoder::operator=(MethodDecoder&&) noexcept = default;
MethodDecoder::~MethodDecoder() = default;

std::string compression_method_name(int32_t method) {
  switch (method) {
    case 1: return "Shrink";
    case 6: return "Implode";
    case 9: return "Deflate64";
    case 10: return "PKWARE Implode";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "zstd";
    case 95: return "XZ";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case 99: return "AES encryption";
    default: return fmt::format("method {}", method);
  }
}

StoreError unsupported_method(const std::string& entry, int32_t method) {
  return StoreError::io(fmt::format("the entry {} is compressed with {}, which this version of Vantrelo cannot read",
                                    entry, compression_method_name(method)));
}

StoreError encrypted_entry(const std::string& entry) {
  return StoreError::io(fmt::format("the entry {} is encrypted, which this version of Vantrelo cannot read", entry));
}

bool decodes_method(int32_t method) {
  return method == kMethodLzma || method == kMethodXz || method == kMethodZstd;
}

Result<MethodDecoder> MethodDecoder::open(const std::string& name, int32_t method, uint64_t declared,
                                          uint32_t crc, CompressedSource source) {
  if (!decodes_method(method)) return base::Err(unsupported_method(name, method));
  auto impl = std::make_unique<Impl>();
  impl->name = name;
  impl->method = method;
  impl->declared = declared;
  impl->expected_crc = crc;
  impl->source = std::move(source);
  switch (method) {
    case kMethodLzma: TRY_VOID(impl->open_lzma()); break;
    case kMethodXz: TRY_VOID(impl->open_xz()); break;
    default: TRY_VOID(impl->open_zstd()); break;
  }
  return MethodDecoder(std::move(impl));
}

Result<std::size_t> MethodDecoder::read(std::span<uint8_t> buffer) {
  Impl& impl = *impl_;
  if (buffer.empty()) return std::size_t{0};
  if (impl.finished && impl.lzma == nullptr && impl.zstd == nullptr) return std::size_t{0};
  std::size_t n = 0;
  if (!impl.finished) {
    TRY_ASSIGN(std::size_t got, impl.zstd ? impl.read_zstd(buffer) : impl.read_lzma(buffer));
    n = got;
  }
  if (n > 0) {
    impl.crc = crc32(impl.crc, buffer.data(), static_cast<uInt>(n));
    return n;
  }
  // The end: the checksum holds for the whole entry, once.
  impl.lzma.reset();
  impl.zstd.reset();
  if (static_cast<uint32_t>(impl.crc) != impl.expected_crc) return base::Err(StoreError::io("CRC error"));
  return std::size_t{0};
}

}  // namespace store::bundle
