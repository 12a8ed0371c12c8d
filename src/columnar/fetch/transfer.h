// One HTTP GET of the column cache on its shared client, and the loop that drives
// several of them at once on one thread. Bodies are kept only for status 200 and never
// beyond the caller's cap, whatever length is announced.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "columnar/http_client.h"
#include "platform/http/exchange_loop.h"
#include "platform/http/http_exchange.h"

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
  // Why the transfer ended without a whole answer; none when it completed.
  std::optional<platform::http::HttpFailure::Kind> failure;
  std::string error_text;  // the client's detail for a failed transfer
  long status = 0;
  std::optional<std::string> etag;
  std::vector<std::uint8_t> body;
  bool body_too_large = false;
};

class Transfer {
 public:
  Transfer(const HttpClient& client, TransferRequest request);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  platform::http::HttpExchange& exchange() { return *exchange_; }
  // Takes the ended exchange's outcome into response().
  void finish();
  TransferResponse& response() { return response_; }

 private:
  platform::http::HeadAnswer take_head(const platform::http::HttpHead& head);
  bool take_piece(std::string_view piece);

  TransferRequest request_;
  TransferResponse response_;
  std::optional<std::uint64_t> announced_;
  // Last: its handlers write to the members above.
  std::unique_ptr<platform::http::HttpExchange> exchange_;
};

class TransferLoop {
 public:
  void add(Transfer& transfer);
  std::size_t running() const { return loop_.running(); }
  // Drives the transfers for up to timeout_ms and returns those that ended.
  std::vector<Transfer*> wait_some(int timeout_ms);

 private:
  platform::http::ExchangeLoop loop_;
  std::vector<Transfer*> added_;
};

// Runs one transfer to its end on the calling thread.
TransferResponse perform(const HttpClient& client, TransferRequest request);

}  // namespace columnar::fetch
