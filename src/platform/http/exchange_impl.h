// The libcurl side of one exchange, shared by its own run loop and ExchangeLoop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/curl_setup.h"
#include "platform/http/http_exchange.h"

namespace platform::http {

struct HttpExchange::Impl {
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

  std::optional<HttpResult> result;

 private:
  bool configure();
  bool take_head();
  size_t read_header(std::string_view line);
  size_t read_body(std::string_view piece);
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_write(char* data, size_t size, size_t count, void* self);
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

}  // namespace platform::http
