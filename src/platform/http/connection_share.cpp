/*
 * Builds a libcurl share for DNS entries and connections, with a mutex for each kind of shared
 * data. impl_ is set only once every option has been accepted.
 */
#include "platform/http/connection_share.h"

#include "platform/http/curl_setup.h"

namespace platform::http {
namespace {

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  // The access argument is ignored, so readers exclude each other too.
  static_cast<ConnectionShare::Impl*>(user)->locks[data].lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
  static_cast<ConnectionShare::Impl*>(user)->locks[data].unlock();
}

}  // namespace

ConnectionShare::ConnectionShare() {
  init_curl_once();
  auto impl = std::make_unique<Impl>();
  impl->share = curl_share_init();
  if (!impl->share) return;
  CURLSH* s = impl->share;
  const bool ok = curl_share_setopt(s, CURLSHOPT_LOCKFUNC, lock_share) == CURLSHE_OK &&
                  curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, unlock_share) == CURLSHE_OK &&
                  curl_share_setopt(s, CURLSHOPT_USERDATA, impl.get()) == CURLSHE_OK &&
                  curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
                  curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK;
  // A share without its locks would be used from several threads unguarded.
  if (!ok) {
    curl_share_cleanup(s);
    return;
  }
  // Only the pointer moves; the Impl stays at the address libcurl was given as user data.
  impl_ = std::move(impl);
}

ConnectionShare::~ConnectionShare() {
  // Runs before impl_ is destroyed, because the cleanup itself calls the lock callbacks.
  if (impl_) curl_share_cleanup(impl_->share);
}

}  // namespace platform::http
