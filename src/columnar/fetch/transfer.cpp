#include "columnar/fetch/transfer.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace columnar::fetch {
namespace {

constexpr int kPollIntervalMs = 100;

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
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
  easy_ = curl_easy_init();
  if (!easy_) {
    response_.code = CURLE_FAILED_INIT;
    return;
  }
  bool ok = client.configure(easy_);
  ok = ok && curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) == CURLE_OK;
  if (request_.if_none_match) {
    headers_ = curl_slist_append(headers_, ("If-None-Match: " + *request_.if_none_match).c_str());
    ok = ok && headers_ && curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_) == CURLE_OK;
  }
  // A URL curl cannot take fails the send, as the request builder's error would.
  CURLcode url_code = curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
  if (!ok) {
    response_.code = CURLE_FAILED_INIT;
    return;
  }
  if (url_code != CURLE_OK) {
    response_.code = url_code;
    return;
  }
  ready_ = true;
}

Transfer::~Transfer() {
  if (easy_) curl_easy_cleanup(easy_);
  if (headers_) curl_slist_free_all(headers_);
}

long Transfer::current_status() const {
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

size_t Transfer::on_header(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->response_.etag.reset();  // a new response after a redirect or 100
  } else if (starts_with_ignoring_case(line, "etag:")) {
    std::string_view value = trim(line.substr(5));
    if (is_plain_header_value(value)) {
      transfer->response_.etag = std::string(value);
    } else {
      transfer->response_.etag.reset();
    }
  }
  return size * count;
}

size_t Transfer::on_body(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  const size_t n = size * count;
  if (transfer->current_status() != 200) return n;  // only a 200 answer has a body we keep
  auto& body = transfer->response_.body;
  curl_off_t announced = -1;
  curl_easy_getinfo(transfer->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (!transfer->reserved_) {
    transfer->reserved_ = true;
    if (announced > 0) {
      body.reserve(static_cast<size_t>(std::min<std::uint64_t>({static_cast<std::uint64_t>(announced),
                                                                  kMaxReserveBytes,
                                                                  transfer->request_.max_body_bytes})));
    }
  }
  if (body.size() + n > transfer->request_.max_body_bytes) {
    transfer->response_.body_too_large = true;
    return 0;  // ends the transfer with a write error
  }
  body.insert(body.end(), data, data + n);
  if (transfer->request_.progress && n > 0) {
    std::optional<std::uint64_t> total;
    if (announced >= 0) total = static_cast<std::uint64_t>(announced);
    transfer->request_.progress(body.size(), total);
  }
  return n;
}

void Transfer::finish(CURLcode code) {
  response_.code = code;
  response_.status = current_status();
  if (code != CURLE_OK) response_.error_text = error_buffer_[0] ? error_buffer_ : curl_easy_strerror(code);
}

TransferLoop::TransferLoop() : multi_(curl_multi_init()) {}

TransferLoop::~TransferLoop() {
  for (Transfer* t : running_) curl_multi_remove_handle(multi_, t->easy());
  if (multi_) curl_multi_cleanup(multi_);
}

void TransferLoop::add(Transfer& transfer) {
  if (!transfer.ready()) {
    finished_early_.push_back(&transfer);
    return;
  }
  CURLMcode code = multi_ ? curl_multi_add_handle(multi_, transfer.easy()) : CURLM_INTERNAL_ERROR;
  if (code != CURLM_OK) {
    transfer.finish(CURLE_FAILED_INIT);
    finished_early_.push_back(&transfer);
    return;
  }
  running_.push_back(&transfer);
}

std::vector<Transfer*> TransferLoop::wait_some(int timeout_ms) {
  std::vector<Transfer*> done = std::move(finished_early_);
  finished_early_.clear();
  if (!done.empty() || running_.empty()) return done;
  int still_running = 0;
  curl_multi_perform(multi_, &still_running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(running_.begin(), running_.end(),
                           [&](Transfer* t) { return t->easy() == message->easy_handle; });
    if (it == running_.end()) continue;
    Transfer* transfer = *it;
    CURLcode code = message->data.result;
    curl_multi_remove_handle(multi_, transfer->easy());
    running_.erase(it);
    transfer->finish(code);
    done.push_back(transfer);
  }
  if (done.empty() && !running_.empty()) {
    curl_multi_poll(multi_, nullptr, 0, std::min(timeout_ms, kPollIntervalMs), nullptr);
  }
  return done;
}

TransferResponse perform(const HttpClient& client, TransferRequest request) {
  Transfer transfer(client, std::move(request));
  TransferLoop loop;
  loop.add(transfer);
  while (true) {
    if (!loop.wait_some(kPollIntervalMs).empty()) break;
  }
  return std::move(transfer.response());
}

}  // namespace columnar::fetch
