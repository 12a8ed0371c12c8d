// Several exchanges driven by one thread at once (a libcurl multi handle): the thread
// adds exchanges and collects those that have ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/http/http_exchange.h"

namespace platform::http {

class ExchangeLoop {
 public:
  ExchangeLoop();
  ~ExchangeLoop();
  ExchangeLoop(const ExchangeLoop&) = delete;
  ExchangeLoop& operator=(const ExchangeLoop&) = delete;

  // The exchange must stay until the loop returns it; one that cannot start comes back
  // from the next wait_some with its failure.
  void add(HttpExchange& exchange);
  std::size_t running() const { return running_.size(); }
  // Drives the exchanges for up to `wait` and answers those that ended.
  std::vector<HttpExchange*> wait_some(std::chrono::milliseconds wait);

  struct Impl;

 private:
  // Takes running_[index] off the loop with libcurl's code (a CURLcode) and hands it back.
  void end(std::size_t index, int code, std::vector<HttpExchange*>& done);

  std::unique_ptr<Impl> impl_;
  std::vector<HttpExchange*> running_;
  std::vector<HttpExchange*> finished_early_;
};

}  // namespace platform::http
