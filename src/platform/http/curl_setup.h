// libcurl's process-wide start, and the pieces of this folder that see curl.h; no
// header outside src/platform/http includes this one.
#pragma once

#include <curl/curl.h>

#include <mutex>

#include "platform/http/connection_share.h"

namespace platform::http {

// curl_global_init once per process, before the first handle.
void init_curl_once();

struct ConnectionShare::Impl {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

}  // namespace platform::http
