// The upstream exchange over a libcurl multi handle, so that the transfer can wait on the
// network and on its cancel signal at once.
#include "commands/ai/forward_request.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "commands/ai/header_filter.h"
#include "commands/ai/proxy_request.h"

namespace commands::ai {
namespace {

// The longest the transfer sleeps between looks at the network; a cancel, room on the
// page and a time limit that falls due wake it sooner.
constexpr std::chrono::milliseconds kPollInterval{1000};
constexpr std::string_view kAborted = "request aborted";

using Clock = std::chrono::steady_clock;

// "30 s", or "250 ms" for a limit that is no whole number of seconds.
std::string duration_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return fmt::format("{} s", limit.count() / 1000);
  return fmt::format("{} ms", limit.count());
}

// The page's call-back for room again, which may come after the exchange has ended:
// it wakes the transfer only while the transfer's multi handle still exists.
class RoomWake {
 public:
  explicit RoomWake(CURLM* multi) : multi_(multi) {}
  void fire() {
    std::lock_guard lock(mutex_);
    ready_ = true;
    if (multi_) curl_multi_wakeup(multi_);
  }
  void arm() {
    std::lock_guard lock(mutex_);
    ready_ = false;
  }
  bool ready() {
    std::lock_guard lock(mutex_);
    return ready_;
  }
  void detach() {
    std::lock_guard lock(mutex_);
    multi_ = nullptr;
  }

 private:
  std::mutex mutex_;
  CURLM* multi_;
  bool ready_ = false;
};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Slist {
  curl_slist* list = nullptr;
  ~Slist() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

// What the callbacks have seen of the response.
struct Transfer {
  CURL* easy = nullptr;
  EventSink* sink = nullptr;
  std::map<std::string, std::string> headers;
  std::shared_ptr<RoomWake> room;
  Clock::time_point last_progress = Clock::now();
  bool paused = false;  // the body waits for room on the page
  bool head_sent = false;
  bool channel_closed = false;
  bool callback_failed = false;
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool send_event(Transfer& transfer, const nlohmann::ordered_json& event) {
  try {
    if (transfer.sink->send(event)) return true;
    transfer.channel_closed = true;
  } catch (...) {
    transfer.callback_failed = true;
  }
  return false;
}

bool send_head(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  transfer.head_sent = true;
  transfer.last_progress = Clock::now();  // the idle limit counts from here
  return send_event(transfer, AiStreamEvent::status(status, transfer.headers));
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (transfer.head_sent) return length;  // trailers
  const std::string_view line(data, length);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer.headers.clear();  // the head of a new (possibly final) response
    return length;
  }
  if (trim(line).empty()) {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return length;  // an interim response
    return send_head(transfer) ? length : 0;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trim(line.substr(colon + 1));
  if (!is_http_token(name) || !is_header_text(value)) return length;
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  transfer.headers[lowered] = std::string(value);
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (!transfer.head_sent && !send_head(transfer)) return 0;
  if (!transfer.sink->has_room()) {
    // libcurl keeps the piece and offers it again once the transfer is resumed.
    transfer.paused = true;
    transfer.room->arm();
    std::shared_ptr<RoomWake> wake = transfer.room;
    transfer.sink->when_room([wake] { wake->fire(); });
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer.last_progress = Clock::now();
  return send_event(transfer, AiStreamEvent::chunk(data, length)) ? length : 0;
}

std::string describe(CURLcode code, const char* detail, bool head_sent, CURL* easy, const ProxyTimeouts& timeouts) {
  curl_off_t connected_after = 0;
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected_after);
  if (code == CURLE_OPERATION_TIMEDOUT && connected_after == 0) {
    return "error sending request: no connection to the upstream within " + duration_text(timeouts.connect);
  }
  const std::string reason = detail[0] ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT: return "builder error: " + reason;
    default: break;
  }
  return (head_sent ? "request or response body error: " : "error sending request: ") + reason;
}

// Sets up the easy handle; false when libcurl refuses an option.
bool configure(CURL* easy, const PreparedRequest& request, const Slist& headers, Transfer& transfer,
               char* error_buffer, const ProxyTimeouts& timeouts) {
  bool ok = curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count())) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list) == CURLE_OK;
  if (request.direct) ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROXY, "*") == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  if (!request.body.empty()) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                static_cast<curl_off_t>(request.body.size())) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
  }
  if (request.method == "HEAD") {
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
  } else {
    ok = ok && curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
  }
  return ok;
}

// How a transfer's run ended.
enum class RunEnd { kFinished, kCancelled, kNoHead, kIdle };

// Owns the multi handle and the watch on the cancel signal; the watch goes first, so that a
// late cancel never wakes a handle that is gone.
class Exchange {
 public:
  Exchange(CancelSignal* cancel) : cancel_(cancel), multi_(curl_multi_init()), easy_(curl_easy_init()) {
    room_ = std::make_shared<RoomWake>(multi_);
    if (cancel_ && multi_) {
      CURLM* multi = multi_;
      waker_ = cancel_->add_waker([multi] { curl_multi_wakeup(multi); });
    }
  }
  ~Exchange() {
    if (cancel_ && multi_) cancel_->remove_waker(waker_);
    room_->detach();
    if (multi_ && easy_ && added_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  bool ready() const { return multi_ && easy_; }
  CURL* easy() const { return easy_; }
  const std::shared_ptr<RoomWake>& room() const { return room_; }
  bool cancelled() const { return cancel_ && cancel_->try_take(); }

  // Runs the transfer to its end, a cancel or a time limit.
  RunEnd run(Transfer& transfer, const ProxyTimeouts& timeouts, CURLcode& result) {
    added_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    result = CURLE_OUT_OF_MEMORY;
    if (!added_) return RunEnd::kFinished;
    const Clock::time_point head_due = Clock::now() + timeouts.response_head;
    int running = 1;
    while (running) {
      if (cancelled()) return RunEnd::kCancelled;
      if (transfer.paused && room_->ready()) {
        transfer.paused = false;
        transfer.last_progress = Clock::now();
        if (curl_easy_pause(easy_, CURLPAUSE_CONT) != CURLE_OK) return RunEnd::kFinished;
      }
      if (curl_multi_perform(multi_, &running) != CURLM_OK) return RunEnd::kFinished;
      if (!running) break;
      const Clock::time_point now = Clock::now();
      const Clock::time_point due = transfer.head_sent ? transfer.last_progress + timeouts.idle : head_due;
      if (now >= due) return transfer.head_sent ? RunEnd::kIdle : RunEnd::kNoHead;
      const auto wait = std::min(kPollInterval, std::chrono::ceil<std::chrono::milliseconds>(due - now));
      if (curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr) != CURLM_OK) {
        return RunEnd::kFinished;
      }
    }
    int left = 0;
    result = CURLE_OK;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    return RunEnd::kFinished;
  }

 private:
  CancelSignal* cancel_;
  CURLM* multi_;
  CURL* easy_;
  std::shared_ptr<RoomWake> room_;
  bool added_ = false;
  std::size_t waker_ = 0;
};

}  // namespace

base::Result<void, std::string> forward_request(const PreparedRequest& request, EventSink& sink,
                                                CancelSignal* cancel, const ProxyTimeouts& timeouts) {
  init_curl_once();
  Exchange exchange(cancel);
  if (!exchange.ready()) return base::Err(std::string("builder error: could not start an HTTP client"));
  if (exchange.cancelled()) {
    sink.send(AiStreamEvent::error(kAborted));
    return base::Ok();
  }

  Slist headers;
  for (const auto& line : request.header_lines) {
    if (!headers.add(line)) return base::Err(std::string("builder error: out of memory"));
  }
  // libcurl would otherwise add headers of its own that the caller did not ask for: a form
  // content type for a body and a 100-continue wait for a large one.
  const bool caller_typed = std::any_of(request.header_lines.begin(), request.header_lines.end(), [](const std::string& l) {
    constexpr std::string_view kName = "content-type";
    return l.size() > kName.size() && strncasecmp(l.c_str(), kName.data(), kName.size()) == 0 &&
           (l[kName.size()] == ':' || l[kName.size()] == ';');
  });
  if (!request.body.empty() && !caller_typed && !headers.add("Content-Type:")) {
    return base::Err(std::string("builder error: out of memory"));
  }
  if (!headers.add("Expect:")) return base::Err(std::string("builder error: out of memory"));

  Transfer transfer;
  transfer.easy = exchange.easy();
  transfer.sink = &sink;
  transfer.room = exchange.room();
  char error_buffer[CURL_ERROR_SIZE] = {};
  if (!configure(exchange.easy(), request, headers, transfer, error_buffer, timeouts)) {
    return base::Err(std::string("builder error: ") + (error_buffer[0] ? error_buffer : "unusable request"));
  }

  CURLcode result = CURLE_OK;
  switch (exchange.run(transfer, timeouts, result)) {
    case RunEnd::kCancelled:
      sink.send(AiStreamEvent::error(kAborted));
      return base::Ok();
    case RunEnd::kNoHead:
      return base::Err("error sending request: no response head within " + duration_text(timeouts.response_head));
    case RunEnd::kIdle:
      if (transfer.channel_closed) return base::Ok();
      return base::Err(std::string("request or response body error: ") +
                       (transfer.paused ? "the page took nothing for " : "nothing arrived for ") +
                       duration_text(timeouts.idle));
    case RunEnd::kFinished: break;
  }
  if (transfer.channel_closed) return base::Ok();
  if (transfer.callback_failed) return base::Err(std::string("request or response body error: channel failure"));
  if (result != CURLE_OK) {
    return base::Err(describe(result, error_buffer, transfer.head_sent, exchange.easy(), timeouts));
  }
  if (!transfer.head_sent && !send_head(transfer)) return base::Ok();
  sink.send(AiStreamEvent::done());
  return base::Ok();
}

}  // namespace commands::ai
