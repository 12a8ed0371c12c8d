/*
 * Turns one HTTP transfer into the four answers a caller can act on, or an error. column_request
 * builds the capped request, perform runs it, and column_outcome reads the response. A transfer
 * failure is judged first, since the status may then be 0 or belong to an incomplete answer.
 */
#include "columnar/fetch/fetch_column.h"

#include "columnar/fetch/classify_send_error.h"

namespace columnar::fetch {

TransferRequest column_request(const std::string& url, const std::optional<std::string>& etag,
                               ProgressCallback progress) {
  return TransferRequest{url, etag, kMaxColumnBytes, std::move(progress)};
}

FetchResult column_outcome(TransferResponse& response, const std::string& attribute) {
  if (response.failure) return base::Err(classify_send_error(response, attribute));
  switch (response.status) {
    case 200: return FetchOutcome(Fetched{std::move(response.body), std::move(response.etag)});
    case 304: return FetchOutcome(NotModified{});
    case 400:
    case 403: return FetchOutcome(Expired{});
    case 404: return FetchOutcome(NotFound{});
    // Even another success status is an error here: 206 gives the http error with status 206.
    default:
      return base::Err(ColumnarError::http(static_cast<std::uint16_t>(response.status),
                                        "unexpected status for " + attribute));
  }
}

FetchResult fetch_column(const HttpClient& client, const std::string& url, const std::optional<std::string>& etag,
                         const std::string& attribute, ProgressCallback progress) {
  TransferResponse response = perform(client, column_request(url, etag, std::move(progress)));
  return column_outcome(response, attribute);
}

}  // namespace columnar::fetch
