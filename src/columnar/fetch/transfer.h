// One HTTP GET of the column cache on its shared client, and the loop that drives
// several of them at once on one thread (a curl multi handle). Bodies are kept only
// for status 200 and never beyond the caller's cap, whatever length is announced.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "columnar/http_client.h"

namespace columnar::fetch {

// (bytes received so far, announced total)
using ProgressCallback = std::function<void(std::uint64_t, std::optional<std::uint64_t>)>;

// Memory taken up front for an announced length; beyond it the body grows as it comes.
inline constexpr std::uint64_t kMaxReserveBytes = 64ull << 20;

struct TransferRequest {
  std::string url;
  std::optional<std::string> if_none_match;
  std::uint64_t max_body_bytes = 0;
  ProgressCallback progress;
};

struct TransferResponse {
  CURLcode code = CURLE_OK;
  std::string error_text;  // curl's detail for a failed transfer
  long status = 0;
  std::optional<std::string> etag;
  std::vector<std::uint8_t> body;
  bool body_too_large = false;
};

class Transfer {
 public:
  Transfer(const HttpClient& client, TransferRequest request);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // False when curl refused the request's settings; the response then says why.
  bool ready() const { return ready_; }
  CURL* easy() const { return easy_; }
  void finish(CURLcode code);
  TransferResponse& response() { return response_; }

 private:
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_body(char* data, size_t size, size_t count, void* self);
  long current_status() const;

  TransferRequest request_;
  TransferResponse response_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  bool ready_ = false;
  bool reserved_ = false;
};

class TransferLoop {
 public:
  TransferLoop();
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // A transfer that cannot be added is finished at once with curl's code.
  void add(Transfer& transfer);
  std::size_t running() const { return running_.size(); }
  // Drives the transfers for up to timeout_ms and returns those that ended.
  std::vector<Transfer*> wait_some(int timeout_ms);

 private:
  CURLM* multi_;
  std::vector<Transfer*> running_;
  std::vector<Transfer*> finished_early_;
};

// Runs one transfer to its end on the calling thread.
TransferResponse perform(const HttpClient& client, TransferRequest request);

}  // namespace columnar::fetch
