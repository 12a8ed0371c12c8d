#include "columnar/fetch/classify_send_error.h"

#include <fmt/format.h>

namespace columnar::fetch {
namespace {

bool means_offline(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
      return true;
    default:
      return false;
  }
}

}  // namespace

FetchError classify_send_error(const TransferResponse& response, const std::string& attribute) {
  if (response.body_too_large) {
    return FetchError::http(0, fmt::format("body of {} exceeds the limit", attribute));
  }
  if (means_offline(response.code)) return FetchError::offline(attribute);
  std::string text = response.error_text.empty() ? curl_easy_strerror(response.code) : response.error_text;
  return FetchError::http(0, std::move(text));
}

}  // namespace columnar::fetch
