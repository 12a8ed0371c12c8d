/*
 * Guards the ready flag and the multi handle with one mutex, so a detach cannot fall between
 * fire()'s null test and its wakeup call.
 */
#include "platform/http/body_resume.h"

namespace platform::http {

void BodyResume::attach(CURLM* multi) {
  std::lock_guard lock(mutex_);
  multi_ = multi;
}

void BodyResume::arm() {
  std::lock_guard lock(mutex_);
  ready_ = false;
}

void BodyResume::fire() {
  std::lock_guard lock(mutex_);
  ready_ = true;
  if (multi_) curl_multi_wakeup(multi_);
}

bool BodyResume::ready() {
  std::lock_guard lock(mutex_);
  return ready_;
}

}  // namespace platform::http
