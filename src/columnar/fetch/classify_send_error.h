// What a failed transfer means to the cache: storage out of reach (offline), or a
// client failure without an HTTP status.
#pragma once

#include <cstdint>
#include <string>

#include "columnar/fetch/transfer.h"
#include "columnar/columnar_error.h"

namespace columnar::fetch {

// The cap on one column's bytes; a longer body fails as a client error.
inline constexpr std::uint64_t kMaxColumnBytes = 1ull << 30;

// No connection, a time-out (stalls included) or a failed send: offline for the
// attribute. Everything else: http 0 with the client's text.
ColumnarError classify_send_error(const TransferResponse& response, const std::string& attribute);

}  // namespace columnar::fetch
