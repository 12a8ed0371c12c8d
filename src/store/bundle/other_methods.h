// The entries of a research archive compressed with a method libzip cannot decode
// here (LZMA, XZ, zstd among them), read through libarchive instead, and the names of
// compression methods for the refusal of the ones neither reads.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/bundle/archive_source.h"
#include "store/common/store_result.h"

namespace store::bundle {

// "LZMA", "XZ", "zstd", ...; "method {n}" for a number without a name.
std::string compression_method_name(int32_t method);

// "the entry {name} is compressed with {method}, which this version of Vantrelo cannot
// read"
StoreError unsupported_method(const std::string& entry, int32_t method);

// One entry, found as the `occurrence`-th (from 0) of its name in the archive, and
// read in chunks. libarchive checks the entry's CRC at its end.
class OtherMethodEntry {
 public:
  // Fails with unsupported_method when libarchive cannot read the entry either.
  static Result<OtherMethodEntry> open(const ArchiveSource& source, const std::string& name,
                                                         int occurrence, int32_t method);
  OtherMethodEntry(OtherMethodEntry&&) noexcept;
  OtherMethodEntry& operator=(OtherMethodEntry&&) noexcept;
  ~OtherMethodEntry();

  // The bytes read into `buffer`; 0 at the end of the entry. Damaged data fails with
  // libarchive's text.
  Result<std::size_t> read(std::span<uint8_t> buffer);

 private:
  struct Impl;
  explicit OtherMethodEntry(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace store::bundle
