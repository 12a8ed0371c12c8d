/*
 * Builds a transfer's limits from the client's two timeouts and the body cap that the caller
 * gives.
 */
#include "columnar/http_client.h"

namespace columnar {

platform::http::HttpLimits HttpClient::limits(std::uint64_t max_body_bytes) const {
  platform::http::HttpLimits limits;
  limits.connect_timeout = settings_.connect_timeout;
  limits.stall_timeout = settings_.stall_timeout;
  limits.max_body_bytes = max_body_bytes;
  return limits;
}

}  // namespace columnar
