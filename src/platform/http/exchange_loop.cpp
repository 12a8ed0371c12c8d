#include "platform/http/exchange_loop.h"

#include <algorithm>

#include "platform/http/exchange_impl.h"

namespace platform::http {
namespace {

// The longest single wait on the network, whatever the caller asked for.
constexpr std::chrono::milliseconds kMaxWait{100};

}  // namespace

struct ExchangeLoop::Impl {
  CURLM* multi = nullptr;
};

ExchangeLoop::ExchangeLoop() : impl_(std::make_unique<Impl>()) {
  init_curl_once();
  impl_->multi = curl_multi_init();
}

ExchangeLoop::~ExchangeLoop() {
  if (!impl_->multi) return;
  for (HttpExchange* exchange : running_) curl_multi_remove_handle(impl_->multi, exchange->impl_->easy);
  curl_multi_cleanup(impl_->multi);
}

void ExchangeLoop::add(HttpExchange& exchange) {
  HttpExchange::Impl& x = *exchange.impl_;
  if (x.ready() && !(x.context.cancel && x.context.cancel->cancelled()) && impl_->multi &&
      curl_multi_add_handle(impl_->multi, x.easy) == CURLM_OK) {
    running_.push_back(&exchange);
    return;
  }
  if (x.ready() && x.context.cancel && x.context.cancel->cancelled()) {
    x.stop(HttpFailure::Kind::kCancelled);
    x.finish(CURLE_ABORTED_BY_CALLBACK);
  } else {
    if (x.ready()) x.fail_setup("could not start the HTTP client");
    x.finish(CURLE_FAILED_INIT);
  }
  finished_early_.push_back(&exchange);
}

std::vector<HttpExchange*> ExchangeLoop::wait_some(std::chrono::milliseconds wait) {
  std::vector<HttpExchange*> done = std::move(finished_early_);
  finished_early_.clear();
  if (!done.empty() || running_.empty()) return done;
  int still_running = 0;
  curl_multi_perform(impl_->multi, &still_running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(running_.begin(), running_.end(),
                           [&](HttpExchange* e) { return e->impl_->easy == message->easy_handle; });
    if (it == running_.end()) continue;
    HttpExchange* exchange = *it;
    const CURLcode code = message->data.result;
    curl_multi_remove_handle(impl_->multi, exchange->impl_->easy);
    running_.erase(it);
    exchange->impl_->finish(code);
    done.push_back(exchange);
  }
  if (done.empty() && !running_.empty()) {
    curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(std::min(wait, kMaxWait).count()), nullptr);
  }
  return done;
}

}  // namespace platform::http
