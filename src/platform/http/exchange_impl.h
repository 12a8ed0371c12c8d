// The libcurl side of one exchange, shared by its own run loop and ExchangeLoop.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/body_resume.h"
#include "platform/http/curl_setup.h"
#include "platform/http/http_exchange.h"

namespace platform::http {

struct HttpExchange::Impl {
  using Clock = std::chrono::steady_clock;

  Impl(HttpRequest request, HttpLimits limits, HttpHandlers handlers, ExchangeContext context);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool ready() const { return !setup_failure; }
  // Records the exchange's end from libcurl's code and what the callbacks saw.
  void finish(CURLcode code);
  // Records a failure to start.
  void fail_setup(std::string detail);
  // Records why a callback or the cancel token ended the exchange; the first reason stays.
  void stop(HttpFailure::Kind kind, std::string detail = {});

  // The exchange starts on `multi`, which a resume of its body wakes; the head and idle
  // limits count from here. leave() goes before the exchange leaves that handle.
  void begin(CURLM* multi);
  void leave() { resume->detach(); }
  // Lets a held body go on once its receiver has resumed it; libcurl's answer.
  CURLcode continue_if_resumed();
  // Stops the exchange when its head or idle limit has passed by `now`.
  bool overdue(Clock::time_point now);
  // The wait on the network that keeps those limits, at most `longest`.
  std::chrono::milliseconds wait_before_due(Clock::time_point now, std::chrono::milliseconds longest) const;

  HttpRequest request;
  HttpLimits limits;
  HttpHandlers handlers;
  ExchangeContext context;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::optional<HttpFailure> setup_failure;

  // The response whose head is arriving.
  std::vector<std::pair<std::string, std::string>> pending_headers;
  bool location_seen = false;
  std::uint64_t head_bytes = 0;
  // The final head, once judged.
  std::optional<HttpHead> head;
  HeadAnswer answer = HeadAnswer::kTakeBody;
  std::uint64_t body_bytes = 0;
  // Set when a callback ended the exchange.
  std::optional<HttpFailure::Kind> stopped;
  std::string stop_detail;
  // Back-pressure: whether libcurl holds the body for the receiver, and its wake-up.
  bool held = false;
  std::shared_ptr<BodyResume> resume = std::make_shared<BodyResume>();
  Clock::time_point started;
  Clock::time_point last_progress;  // the head, a piece of the body or a resume

  std::optional<HttpResult> result;

 private:
  bool configure();
  bool take_head();
  std::optional<Clock::time_point> due() const;
  // Whether the receiver takes the next piece now; false holds the body or stops the exchange.
  bool receiver_has_room();
  size_t read_header(std::string_view line);
  size_t read_body(std::string_view piece);
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_write(char* data, size_t size, size_t count, void* self);
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

}  // namespace platform::http
