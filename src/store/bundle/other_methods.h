// The entries of a research archive compressed with a method the system's libzip
// cannot decode (LZMA, XZ, zstd): libzip hands over the entry's compressed bytes as
// they stand, and they are decoded here with liblzma and libzstd, in the same single
// pass over the archive as every other entry. Also the names of compression methods,
// for the refusal of the ones nothing here reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"

namespace store::bundle {

// "LZMA", "XZ", "zstd", ...; "method {n}" for a number without a name.
std::string compression_method_name(int32_t method);

// "the entry {name} is compressed with {method}, which this version of Vantrelo cannot
// read"
StoreError unsupported_method(const std::string& entry, int32_t method);

// "the entry {name} is encrypted, which this version of Vantrelo cannot read"
StoreError encrypted_entry(const std::string& entry);

// Whether decode_method_entry reads the method.
bool decodes_method(int32_t method);

// The decoded bytes of one entry, pulled chunk by chunk from its compressed bytes.
class MethodDecoder {
 public:
  // Fills the span with the entry's compressed bytes; 0 at their end.
  using CompressedSource = std::function<Result<std::size_t>(std::span<uint8_t>)>;

  // `declared` is the unpacked size the entry declares: an LZMA entry may end without
  // its end marker once that much is decoded, and no dictionary is made larger than
  // the output can ever be. `crc` is checked once the whole entry is decoded.
  static Result<MethodDecoder> open(const std::string& name, int32_t method, uint64_t declared,
                                    uint32_t crc, CompressedSource source);
  MethodDecoder(MethodDecoder&&) noexcept;
  MethodDecoder& operator=(MethodDecoder&&) noexcept;
  ~MethodDecoder();

  // The bytes decoded into `buffer`; 0 at the end of the entry. Damaged data fails with
  // the decoder's text; a checksum that does not match with "CRC error".
  Result<std::size_t> read(std::span<uint8_t> buffer);

 private:
  struct Impl;
  explicit MethodDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace store::bundle
