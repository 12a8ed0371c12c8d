// Fetching one column from its presigned URL and telling the storage's answers apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "columnar/fetch/transfer.h"
#include "columnar/http_client.h"
#include "columnar/columnar_error.h"

namespace columnar::fetch {

struct Fetched {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> etag;
};
struct NotModified {};
struct NotFound {};
struct Expired {};
using FetchOutcome = std::variant<Fetched, NotModified, NotFound, Expired>;
using FetchResult = base::Result<FetchOutcome, ColumnarError>;

FetchResult fetch_column(const HttpClient& client, const std::string& url, const std::optional<std::string>& etag,
                         const std::string& attribute, ProgressCallback progress);

// The request fetch_column sends, for callers that drive several at once.
TransferRequest column_request(const std::string& url, const std::optional<std::string>& etag,
                               ProgressCallback progress);
// The outcome of a finished column transfer; takes the body over.
FetchResult column_outcome(TransferResponse& response, const std::string& attribute);

}  // namespace columnar::fetch
