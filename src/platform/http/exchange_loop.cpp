/*
 * Drives exchanges on one libcurl multi handle, one round for each wait_some() call. A round
 * resumes held bodies and applies time limits, then lets libcurl transfer, collects what finished,
 * and sleeps only when nothing ended. The lists hold plain pointers and do not own the exchanges.
 */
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
  for (HttpExchange* exchange : running_) {
    // Detaching comes first, so a late resume from another thread cannot wake a multi handle that
    // is being freed.
    exchange->impl_->leave();
    curl_multi_remove_handle(impl_->multi, exchange->impl_->easy);
  }
  curl_multi_cleanup(impl_->multi);
}

void ExchangeLoop::add(HttpExchange& exchange) {
  HttpExchange::Impl& x = *exchange.impl_;
  if (x.ready() && !(x.context.cancel && x.context.cancel->cancelled()) && impl_->multi &&
      curl_multi_add_handle(impl_->multi, x.easy) == CURLM_OK) {
    x.begin(impl_->multi);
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
  // Held back until the next wait_some(), so the caller receives failed starts the same way as
  // other ended exchanges.
  finished_early_.push_back(&exchange);
}

void ExchangeLoop::end(std::size_t index, int code, std::vector<HttpExchange*>& done) {
  HttpExchange* exchange = running_[index];
  exchange->impl_->leave();
  curl_multi_remove_handle(impl_->multi, exchange->impl_->easy);
  running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(index));
  exchange->impl_->finish(static_cast<CURLcode>(code));
  done.push_back(exchange);
}

std::vector<HttpExchange*> ExchangeLoop::wait_some(std::chrono::milliseconds wait) {
  std::vector<HttpExchange*> done = std::move(finished_early_);
  finished_early_.clear();
  // Exchanges that never started are handed back at once, without driving the others in this call.
  if (!done.empty() || running_.empty()) return done;
  const auto now = HttpExchange::Impl::Clock::now();
  // Walks backwards because end() erases from running_: if index 1 of three ends, the old index 2
  // moves to 1, already visited, and the walk goes on at 0.
  for (std::size_t i = running_.size(); i-- > 0;) {
    HttpExchange::Impl& x = *running_[i]->impl_;
    CURLcode code = x.continue_if_resumed();
    if (code == CURLE_OK && x.overdue(now)) code = CURLE_OPERATION_TIMEDOUT;
    if (code != CURLE_OK) end(i, code, done);
  }
  if (!done.empty()) return done;
  int still_running = 0;
  curl_multi_perform(impl_->multi, &still_running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(running_.begin(), running_.end(),
                           [&](HttpExchange* e) { return e->impl_->easy == message->easy_handle; });
    if (it == running_.end()) continue;
    // The result is read as an argument, before end() removes the handle, since the message does
    // not outlive that removal.
    end(static_cast<std::size_t>(it - running_.begin()), message->data.result, done);
  }
  if (done.empty() && !running_.empty()) {
    const auto polled = HttpExchange::Impl::Clock::now();
    auto longest = std::min(wait, kMaxWait);
    // Each exchange can only shorten the wait: a caller's 500 ms is first cut to 100, then to the
    // nearest limit. A wakeup or network activity ends the poll sooner.
    for (HttpExchange* exchange : running_) longest = exchange->impl_->wait_before_due(polled, longest);
    curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(longest.count()), nullptr);
  }
  return done;
}

}  // namespace platform::http
