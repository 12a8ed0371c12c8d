// The wake-up of a held body. The receiver's resume may come from any thread, and after
// the exchange has ended: it marks the body ready and wakes the multi handle that drives
// the exchange, while one does.
#pragma once

#include <mutex>

#include "platform/http/curl_setup.h"

namespace platform::http {

class BodyResume {
 public:
  // The handle whose wait a resume ends; null once the exchange has left it.
  void attach(CURLM* multi);
  void detach() { attach(nullptr); }
  // Before the receiver is asked for room: no resume has come yet.
  void arm();
  void fire();
  bool ready();

 private:
  std::mutex mutex_;
  CURLM* multi_ = nullptr;
  bool ready_ = false;
};

}  // namespace platform::http
