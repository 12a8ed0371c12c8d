// Reading every entry of a zip archive held in memory, with the import's bounds: the
// number of entries, the inflated bytes counted as they are read, and each entry's
// inflation ratio past its first MiB.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "ipc/errors/store_error.h"

namespace store::bundle {

using Bytes = std::vector<uint8_t>;

// Called once per entry that is not a folder, in central-directory order, with the
// name as UTF-8 (decoded from code page 437 when it is not UTF-8) and the whole
// inflated content.
using ZipEntryVisitor = std::function<base::Result<void, StoreError>(const std::string& name, Bytes bytes)>;

// The bounds of one reading; the defaults are the import's.
struct ZipReadLimits {
  int64_t max_entries;
  uint64_t max_unpacked_bytes;
  uint64_t max_inflate_ratio;
  uint64_t ratio_free_bytes;
};
ZipReadLimits import_limits();

// Fails with "not a Vantrelo research file" when the bytes do not open as a zip or an
// entry cannot be opened (an encrypted one among them), with the zip reader's text when
// an entry's data is damaged, and with "research file is too large to import" past a
// bound.
base::Result<void, StoreError> read_zip_entries(std::span<const uint8_t> archive, const ZipEntryVisitor& visit,
                                                const ZipReadLimits& limits = import_limits());

}  // namespace store::bundle
