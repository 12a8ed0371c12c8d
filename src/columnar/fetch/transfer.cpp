/*
 * Runs HTTP GETs and gathers each one's answer in a TransferResponse. While an exchange runs, its
 * handlers fill in status, tag and body; after it ends, finish() adds the final status or the
 * failure. perform does this for one transfer on the calling thread, while TransferLoop calls
 * finish() itself for those that ended.
 */
#include "columnar/fetch/transfer.h"

#include <algorithm>
#include <string_view>

#include "base/text/ascii.h"

namespace columnar::fetch {
namespace {

using platform::http::HeadAnswer;
using platform::http::HttpFailure;

std::string_view trim_trailing_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Visible ASCII and tab only; anything else leaves the response without a tag.
bool is_plain_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u <= 126);
  });
}

}  // namespace

Transfer::Transfer(const HttpClient& client, TransferRequest request) : request_(std::move(request)) {
  platform::http::HttpRequest http;
  http.url = request_.url;
  http.max_redirects = kMaxRedirects;
  if (request_.if_none_match) http.header_lines.push_back("If-None-Match: " + *request_.if_none_match);
  platform::http::HttpHandlers handlers;
  // The handlers capture this, so the Transfer must stay at one address while its exchange lives.
  handlers.on_head = [this](const platform::http::HttpHead& head) { return take_head(head); };
  handlers.on_body = [this](std::string_view piece) { return take_piece(piece); };
  exchange_ = std::make_unique<platform::http::HttpExchange>(std::move(http), client.limits(request_.max_body_bytes),
                                                              std::move(handlers),
                                                              platform::http::ExchangeContext{&client.share(), nullptr});
}

HeadAnswer Transfer::take_head(const platform::http::HttpHead& head) {
  response_.status = head.status;
  // Tags start afresh with each head, and the last etag line decides: a plain one followed by one
  // holding byte 0xE9 leaves none.
  response_.etag.reset();
  for (const auto& [name, value] : head.headers) {
    if (!base::text::ascii_equal_ignoring_case(name, "etag")) continue;
    const std::string_view tag = trim_trailing_blanks(value);
    if (is_plain_header_value(tag)) {
      response_.etag = std::string(tag);
    } else {
      response_.etag.reset();
    }
  }
  // Only a 200 answer has a body we keep.
  if (head.status != 200) return HeadAnswer::kDropBody;
  announced_ = head.content_length;
  if (announced_ && *announced_ > 0) {
    // With 200 MiB announced and a cap of 100 MiB, 64 MiB is reserved; the announced length is
    // only a hint.
    response_.body.reserve(static_cast<std::size_t>(std::min({*announced_, kMaxReserveBytes, request_.max_body_bytes})));
  }
  return HeadAnswer::kTakeBody;
}

bool Transfer::take_piece(std::string_view piece) {
  response_.body.insert(response_.body.end(), piece.begin(), piece.end());
  // The size already includes this piece: pieces of 10 and 5 bytes report 10, then 15.
  if (request_.progress && !piece.empty()) request_.progress(response_.body.size(), announced_);
  return true;
}

void Transfer::finish() {
  const auto& result = exchange_->result();
  if (result.ok()) {
    response_.status = result->status;
    return;
  }
  const HttpFailure& failure = result.error();
  response_.failure = failure.kind;
  response_.error_text = failure.detail;
  // 0 means that no response head came before the failure.
  response_.status = failure.head ? failure.head->status : 0;
  response_.body_too_large = failure.kind == HttpFailure::Kind::kBodyTooLarge;
}

void TransferLoop::add(Transfer& transfer) {
  // Only the pointer is kept, so the transfer must live until wait_some returns it.
  added_.push_back(&transfer);
  loop_.add(transfer.exchange());
}

std::vector<Transfer*> TransferLoop::wait_some(int timeout_ms) {
  std::vector<Transfer*> done;
  for (platform::http::HttpExchange* ended : loop_.wait_some(std::chrono::milliseconds(timeout_ms))) {
    auto it = std::find_if(added_.begin(), added_.end(), [&](Transfer* t) { return &t->exchange() == ended; });
    if (it == added_.end()) continue;
    (*it)->finish();
    done.push_back(*it);
    added_.erase(it);
  }
  return done;
}

TransferResponse perform(const HttpClient& client, TransferRequest request) {
  Transfer transfer(client, std::move(request));
  transfer.exchange().run();
  transfer.finish();
  // response() gives a reference, so without the move the whole body would be copied.
  return std::move(transfer.response());
}

}  // namespace columnar::fetch
