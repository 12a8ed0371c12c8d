/*
 * Runs curl_global_init through call_once, so concurrent first callers wait for it.
 */
#include "platform/http/curl_setup.h"

namespace platform::http {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace platform::http
