/*
 * Maps a failed transfer to the cache's error. The size limit is checked first, so an oversized
 * body is reported as http 0 even if a failure kind is set as well; only then do connection
 * failures count as offline.
 */
#include "columnar/fetch/classify_send_error.h"

#include <fmt/format.h>

namespace columnar::fetch {
namespace {

using platform::http::HttpFailure;

bool means_offline(std::optional<HttpFailure::Kind> failure) {
  if (!failure) return false;
  switch (*failure) {
    case HttpFailure::Kind::kUnreachable:
    case HttpFailure::Kind::kTimedOut:
    case HttpFailure::Kind::kSendFailed: return true;
    default: return false;
  }
}

}  // namespace

ColumnarError classify_send_error(const TransferResponse& response, const std::string& attribute) {
  if (response.body_too_large) {
    return ColumnarError::http(0, fmt::format("body of {} exceeds the limit", attribute));
  }
  if (means_offline(response.failure)) return ColumnarError::offline(attribute);
  return ColumnarError::http(0, response.error_text);
}

}  // namespace columnar::fetch
