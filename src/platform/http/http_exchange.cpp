/*
 * Runs one HTTP transfer through libcurl and turns its outcome into a final head or a failure. The
 * constructor puts every setting on an easy handle; run() adds that to a multi handle of its own
 * and alternates perform and poll, and from inside perform libcurl calls on_header, on_write and
 * on_progress. These gather header lines into a head, pass body pieces to the handlers and record
 * the first reason to stop in `stopped`, which finish() prefers to libcurl's own code. begin() has
 * to come before the loop, and finish() after it while the easy handle still exists.
 */
#include "platform/http/http_exchange.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "base/text/ascii.h"
#include "platform/http/exchange_impl.h"

namespace platform::http {
namespace {

// The longest wait on the network between looks at the cancel token; a cancel or a
// resume wakes the wait sooner, and the head and idle limits and libcurl's own shorten it.
constexpr std::chrono::milliseconds kPollInterval{1000};
// Set for the first URL and for redirect targets alike: a Location with another scheme ends the
// transfer with CURLE_UNSUPPORTED_PROTOCOL, which kind_of() maps to kBadRequest.
constexpr const char* kAllowedProtocols = "http,https";

// Consulted by finish() only when `stopped` is empty. The connection, total and stall limits all
// end as CURLE_OPERATION_TIMEDOUT and share kTimedOut, while the head and idle limits go through
// stop() and keep kinds of their own.
HttpFailure::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY: return HttpFailure::Kind::kSetup;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT: return HttpFailure::Kind::kBadRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return HttpFailure::Kind::kUnreachable;
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::Kind::kTimedOut;
    case CURLE_SEND_ERROR: return HttpFailure::Kind::kSendFailed;
    case CURLE_TOO_MANY_REDIRECTS: return HttpFailure::Kind::kTooManyRedirects;
    default: return HttpFailure::Kind::kTransfer;
  }
}

// libcurl passes header lines with their line end still on, so the "\r\n" that closes a head comes
// out empty here, which is what read_header() tests for.
std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

}  // namespace

// A failed setup does not throw: it is left in setup_failure for finish() to report. configure()
// gives libcurl the addresses of this object and of its error buffer, so the object has to stay in
// place as long as the handle is in use.
HttpExchange::Impl::Impl(HttpRequest request_in, HttpLimits limits_in, HttpHandlers handlers_in,
                         ExchangeContext context_in)
    : request(std::move(request_in)),
      limits(limits_in),
      handlers(std::move(handlers_in)),
      context(context_in) {
  init_curl_once();
  easy = curl_easy_init();
  if (!easy) {
    fail_setup("could not start the HTTP client");
    return;
  }
  // configure() records a refused URL itself; testing setup_failure keeps that kBadRequest from
  // being overwritten by the general kSetup.
  if (!configure() && !setup_failure) fail_setup("the HTTP client refused a setting");
}

HttpExchange::Impl::~Impl() {
  // The handle goes before the list, because libcurl refers to the header list without copying it.
  // The list is null when there were no header lines, which curl_slist_free_all accepts.
  if (easy) curl_easy_cleanup(easy);
  curl_slist_free_all(header_list);
}

void HttpExchange::Impl::fail_setup(std::string detail) {
  HttpFailure failure;
  failure.kind = HttpFailure::Kind::kSetup;
  failure.text = curl_easy_strerror(CURLE_FAILED_INIT);
  failure.detail = std::move(detail);
  setup_failure = std::move(failure);
}

// Each setting is tried only while `ok` still holds, so the first refusal skips the rest. The URL
// is set last and apart, since its refusal is reported as the caller's bad request and not as a
// setup failure.
bool HttpExchange::Impl::configure() {
  CURL* e = easy;
  const HttpRequest& r = request;
  bool ok = curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer) == CURLE_OK;
  // Keeps libcurl from using signals for its time-outs, which do not mix with several threads.
  ok = ok && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.max_redirects > 0 ? 1L : 0L) == CURLE_OK;
  if (r.max_redirects > 0) ok = ok && curl_easy_setopt(e, CURLOPT_MAXREDIRS, r.max_redirects) == CURLE_OK;
  // A proxy's answer to CONNECT is no head of the server's.
  ok = ok && curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
  if (context.share && context.share->impl()) {
    ok = ok && curl_easy_setopt(e, CURLOPT_SHARE, context.share->impl()->share) == CURLE_OK;
  }
  if (limits.connect_timeout.count() > 0) {
    ok = ok && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count())) ==
                   CURLE_OK;
  }
  if (limits.total_timeout.count() > 0) {
    ok = ok && curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count())) == CURLE_OK;
  }
  if (limits.stall_timeout.count() > 0) {
    // With a stall_timeout of 30, a transfer that stays under 1 byte a second for 30 seconds ends
    // as timed out. The time below is in whole seconds, unlike the millisecond limits above.
    ok = ok && curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_timeout.count())) ==
                   CURLE_OK;
  }
  for (const auto& line : r.header_lines) {
    // On failure the append returns null and leaves the old list as it was, so header_list changes
    // only after the check and the destructor can still free what was built.
    curl_slist* next = curl_slist_append(header_list, line.c_str());
    if (!next) return false;
    header_list = next;
  }
  if (header_list) ok = ok && curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list) == CURLE_OK;
  if (!r.user_agent.empty()) ok = ok && curl_easy_setopt(e, CURLOPT_USERAGENT, r.user_agent.c_str()) == CURLE_OK;
  // The lone "*" matches every host, so proxy settings from the environment do not apply.
  if (r.direct) ok = ok && curl_easy_setopt(e, CURLOPT_NOPROXY, "*") == CURLE_OK;
  if (r.decode_content) ok = ok && curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK;
  if (r.ca_file) ok = ok && curl_easy_setopt(e, CURLOPT_CAINFO, r.ca_file->c_str()) == CURLE_OK;
  // NOBODY, not just the method word: a HEAD answer may state a Content-Length, and libcurl would
  // otherwise wait for a body that does not come.
  if (r.method == "HEAD") {
    ok = ok && curl_easy_setopt(e, CURLOPT_NOBODY, 1L) == CURLE_OK;
  } else if (r.method == "GET" && !r.body) {
    ok = ok && curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  } else {
    if (r.body) {
      // The size first, so that libcurl never measures the bytes as a C string; an empty
      // body still goes out as one (Content-Length: 0).
      ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size())) ==
                     CURLE_OK;
      // libcurl keeps this pointer, not a copy, hence the rule that the body outlives the
      // exchange. An empty view may have a null data(), and a null here would make libcurl ask a
      // read callback for the body, so that case passes a literal.
      ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->empty() ? "" : r.body->data()) == CURLE_OK;
    }
    // Changes only the word in the request line; a body set above has already made libcurl send
    // the request the way it sends a POST.
    ok = ok && curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str()) == CURLE_OK;
  }
  ok = ok && curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::on_header) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_HEADERDATA, this) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::on_write) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_WRITEDATA, this) == CURLE_OK;
  // Progress calls are off by default; without this on_progress() would not run, and a cancel
  // during a long perform would wait until that returns.
  ok = ok && curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::on_progress) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_XFERINFODATA, this) == CURLE_OK;
  if (!ok) return false;
  // Setting the URL does not parse it. A malformed one is found when the transfer starts and
  // reaches finish() as CURLE_URL_MALFORMAT.
  const CURLcode url = curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  if (url != CURLE_OK) {
    HttpFailure failure;
    failure.kind = HttpFailure::Kind::kBadRequest;
    failure.text = curl_easy_strerror(url);
    failure.detail = failure.text;
    setup_failure = std::move(failure);
    return false;
  }
  return true;
}

// The first reason wins, so a cancel after a passed cap still reports the cap. This only records:
// the caller must also make the transfer end, by returning 0 from a header or write callback, 1
// from on_progress(), or by leaving the loop.
void HttpExchange::Impl::stop(HttpFailure::Kind kind, std::string detail) {
  if (stopped) return;
  stopped = kind;
  stop_detail = std::move(detail);
}

// Settles the final head and asks on_head about it; false means `stopped` is set and the transfer
// has to end. The blank line in read_header(), the first piece in read_body() and finish() can
// each lead here, but only while `head` is empty, so the handler is asked once.
bool HttpExchange::Impl::take_head() {
  last_progress = Clock::now();  // the idle limit counts from the head
  HttpHead h;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &h.status);
  // libcurl gives -1 for an unstated length, which leaves content_length empty; a stated 0 is kept
  // as 0.
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
    h.content_length = static_cast<std::uint64_t>(length);
  }
  char* effective = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
  h.effective_url = effective ? effective : request.url;
  h.headers = std::move(pending_headers);
  pending_headers.clear();
  // Stored before the handler runs, so that a refusal or a throw still reports the head in the
  // failure. From here on due() applies the idle limit instead of the head limit.
  head = std::move(h);
  if (handlers.on_head) {
    try {
      answer = handlers.on_head(*head);
    } catch (const std::exception& e) {
      stop(HttpFailure::Kind::kHandlerFailed, e.what());
      return false;
    } catch (...) {
      stop(HttpFailure::Kind::kHandlerFailed, "the head handler failed");
      return false;
    }
  }
  if (answer == HeadAnswer::kStop) {
    stop(HttpFailure::Kind::kRefusedHead);
    return false;
  }
  // After the status has had its say: an error page's stated length is no reason to
  // report the body as too large.
  if (answer == HeadAnswer::kTakeBody && limits.max_body_bytes && head->content_length &&
      *head->content_length > *limits.max_body_bytes) {
    stop(HttpFailure::Kind::kBodyTooLarge);
    return false;
  }
  return true;
}

namespace {

// libcurl is C: nothing may be thrown through it. The handlers' own throws are caught
// where they are called; what is left here is the client's own memory running out.
template <typename F>
size_t guarded(HttpExchange::Impl& x, F&& step) {
  try {
    return step();
  } catch (...) {
    // An earlier reason keeps its kind. Returning 0 for a piece that has bytes makes libcurl end
    // the transfer.
    x.stopped = x.stopped.value_or(HttpFailure::Kind::kTransfer);
    x.stop_detail = "out of memory while reading the response";
    return 0;
  }
}

}  // namespace

// libcurl calls this with one whole header line at a time, not null-terminated, so the length has
// to travel with the pointer.
size_t HttpExchange::Impl::on_header(char* data, size_t size, size_t count, void* self) {
  auto& x = *static_cast<Impl*>(self);
  return guarded(x, [&] { return x.read_header(std::string_view(data, size * count)); });
}

size_t HttpExchange::Impl::on_write(char* data, size_t size, size_t count, void* self) {
  auto& x = *static_cast<Impl*>(self);
  return guarded(x, [&] { return x.read_body(std::string_view(data, size * count)); });
}

// A status line starts a new head, further lines collect in pending_headers, and the blank line
// decides whether this head counts. With max_redirects 5, a 302 with a Location is passed over at
// its blank line; the status line of the following 200 clears the collected lines, and its blank
// line calls take_head().
size_t HttpExchange::Impl::read_header(std::string_view raw) {
  Impl& x = *this;
  const size_t n = raw.size();
  // Not reset between responses: with a cap of 1000, a redirect's head of 600 bytes and a final
  // one of 600 fail during the second. Trailers count as well, since this comes before the test
  // for them.
  x.head_bytes += n;
  if (x.limits.max_head_bytes && x.head_bytes > *x.limits.max_head_bytes) {
    x.stop(HttpFailure::Kind::kHeadTooLarge);
    return 0;
  }
  if (x.head) return n;  // trailers
  const std::string_view line = without_line_end(raw);
  if (line.starts_with("HTTP/")) {
    // The head of a new response: after an interim one or a redirect.
    x.pending_headers.clear();
    x.location_seen = false;
    return n;
  }
  if (line.empty()) {
    long status = 0;
    curl_easy_getinfo(x.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return n;
    // libcurl follows any 3xx that names a target; the next head is the one that counts.
    if (x.request.max_redirects > 0 && status >= 300 && status < 400 && x.location_seen) return n;
    return x.take_head() ? n : 0;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  const std::string_view name = line.substr(0, colon);
  // libcurl does not follow an empty Location, so a 302 with one is the final response and has to
  // reach take_head().
  if (base::text::ascii_equal_ignoring_case(name, "location") && !value.empty()) x.location_seen = true;
  x.pending_headers.emplace_back(std::string(name), std::string(value));
  return n;
}

// Returns the full size to accept the piece, 0 to end the transfer, or the pause code to have
// libcurl keep it. Room is asked for before the bytes are counted, so a piece that is held and
// offered again counts once against the cap.
size_t HttpExchange::Impl::read_body(std::string_view piece) {
  Impl& x = *this;
  const size_t n = piece.size();
  if (x.stopped) return 0;
  if (!x.head && !x.take_head()) return 0;
  // A dropped body skips the room question, the cap and on_body, but still moves last_progress, so
  // the idle limit ends it only when it stops arriving.
  if (x.answer == HeadAnswer::kDropBody) {
    x.last_progress = Clock::now();
    return n;
  }
  // False can mean no room or a handler that threw; `stopped` tells the two apart, and only the
  // first may pause.
  if (x.handlers.has_room && !x.receiver_has_room()) return x.stopped ? 0 : CURL_WRITEFUNC_PAUSE;
  x.last_progress = Clock::now();
  // With decode_content these are decoded bytes, so a body whose stated length passed the test in
  // take_head() can still exceed the cap here.
  x.body_bytes += n;
  if (x.limits.max_body_bytes && x.body_bytes > *x.limits.max_body_bytes) {
    x.stop(HttpFailure::Kind::kBodyTooLarge);
    return 0;
  }
  if (!x.handlers.on_body) return n;
  try {
    if (x.handlers.on_body(piece)) return n;
    x.stop(HttpFailure::Kind::kRefusedBody);
  } catch (const std::exception& e) {
    x.stop(HttpFailure::Kind::kHandlerFailed, e.what());
  } catch (...) {
    x.stop(HttpFailure::Kind::kHandlerFailed, "the body handler failed");
  }
  return 0;
}

bool HttpExchange::Impl::receiver_has_room() {
  // Armed before the receiver is asked, so that a resume called from inside has_room, or from
  // another thread straight after, counts for this hold.
  resume->arm();
  bool room = false;
  try {
    room = handlers.has_room([wake = resume] { wake->fire(); });
  } catch (const std::exception& e) {
    stop(HttpFailure::Kind::kHandlerFailed, e.what());
    return false;
  } catch (...) {
    stop(HttpFailure::Kind::kHandlerFailed, "the room handler failed");
    return false;
  }
  // libcurl keeps the piece and offers it again once the transfer is resumed.
  if (!room) held = true;
  return room;
}

// Starts both clocks, so it has to run before due() is first asked: the head limit counts from
// `started`, the idle limit from last_progress.
void HttpExchange::Impl::begin(CURLM* multi) {
  started = last_progress = Clock::now();
  resume->attach(multi);
}

CURLcode HttpExchange::Impl::continue_if_resumed() {
  if (!held || !resume->ready()) return CURLE_OK;
  // Cleared before the unpause, not after: read_body() may run inside that call and set it again,
  // and clearing it later would lose the new hold and leave the transfer paused.
  held = false;
  last_progress = Clock::now();
  // libcurl may hand the kept piece over from inside this call, and the receiver may
  // hold the body again there.
  return curl_easy_pause(easy, CURLPAUSE_CONT);
}

// One limit applies at a time. The head limit is a fixed point that interim responses and
// redirects do not move; the idle limit shifts with each piece or resume.
std::optional<HttpExchange::Impl::Clock::time_point> HttpExchange::Impl::due() const {
  if (!head) {
    if (limits.head_timeout.count() > 0) return started + limits.head_timeout;
    return std::nullopt;
  }
  if (limits.idle_timeout.count() > 0) return last_progress + limits.idle_timeout;
  return std::nullopt;
}

// Records the reason itself, so the caller only has to leave its loop. Reaching the limit counts:
// with a head_timeout of 5000 ms, exactly 5000 ms after the start is overdue.
bool HttpExchange::Impl::overdue(Clock::time_point now) {
  const auto limit = due();
  if (!limit || now < *limit) return false;
  if (head) {
    stop(HttpFailure::Kind::kIdleTimedOut, held ? "the receiver took nothing within the idle time-out"
                                                : "nothing of the body arrived within the idle time-out");
  } else {
    stop(HttpFailure::Kind::kHeadTimedOut, "no response head within the head time-out");
  }
  return true;
}

// Rounds up, since 0.4 ms cut down to 0 would make the poll spin until the limit passes. With
// `longest` at 1000, 3000 ms left gives 1000, 0.4 ms gives 1, and a limit already past gives 0.
std::chrono::milliseconds HttpExchange::Impl::wait_before_due(Clock::time_point now,
                                                              std::chrono::milliseconds longest) const {
  const auto limit = due();
  if (!limit) return longest;
  return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*limit - now), std::chrono::milliseconds(0), longest);
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK; the recorded
// kind is what finish() reports.
int HttpExchange::Impl::on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& x = *static_cast<Impl*>(self);
  if (!x.context.cancel || !x.context.cancel->cancelled()) return 0;
  x.stop(HttpFailure::Kind::kCancelled);
  return 1;
}

// Weighs the causes in order: a setup failure, then `stopped`, then libcurl's code.
void HttpExchange::Impl::finish(CURLcode code) {
  if (setup_failure) {
    result.emplace(base::Err(*setup_failure));
    return;
  }
  // A body-less response reaches no write callback; one without a blank line after its
  // head (a closed connection) is judged here too.
  if (code == CURLE_OK && !head && !stopped) take_head();
  // take_head() just above may have stopped the exchange although the code is CURLE_OK, hence the
  // second test of `stopped`. The failure's text then comes from the aborted-by-callback code, as
  // "no error" would mislead.
  if (code == CURLE_OK && !stopped) {
    result.emplace(*head);
    return;
  }
  HttpFailure failure;
  failure.kind = stopped ? *stopped : kind_of(code);
  failure.text = curl_easy_strerror(code == CURLE_OK ? CURLE_ABORTED_BY_CALLBACK : code);
  failure.detail = !stop_detail.empty() ? stop_detail : error_buffer[0] ? std::string(error_buffer) : failure.text;
  failure.head = head;
  curl_off_t connect_time = 0;
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time);
  failure.connected = connect_time > 0;
  failure.body_held = held;
  result.emplace(base::Err(std::move(failure)));
}

HttpExchange::HttpExchange(HttpRequest request, HttpLimits limits, HttpHandlers handlers, ExchangeContext context)
    : impl_(std::make_unique<Impl>(std::move(request), limits, std::move(handlers), context)) {}

// Defaulted here, where Impl is complete, because unique_ptr needs that to delete it.
HttpExchange::~HttpExchange() = default;

const HttpResult& HttpExchange::result() const {
  if (!impl_->result) base::result_detail::misuse("result() of an exchange that has not ended");
  return *impl_->result;
}

const HttpResult& HttpExchange::run() {
  Impl& x = *impl_;
  // A second call returns the stored result and sends nothing.
  if (x.result) return *x.result;
  if (!x.ready()) {
    x.finish(CURLE_FAILED_INIT);
    return *x.result;
  }
  CancelToken* cancel = x.context.cancel;
  if (cancel && cancel->cancelled()) {
    x.stop(HttpFailure::Kind::kCancelled);
    x.finish(CURLE_ABORTED_BY_CALLBACK);
    return *x.result;
  }
  CURLM* multi = curl_multi_init();
  if (!multi || curl_multi_add_handle(multi, x.easy) != CURLM_OK) {
    if (multi) curl_multi_cleanup(multi);
    x.fail_setup("could not start the HTTP client");
    x.finish(CURLE_FAILED_INIT);
    return *x.result;
  }
  std::size_t waker = 0;
  // curl_multi_wakeup may be called from another thread, and one that comes before the poll makes
  // the next poll return at once, so a cancel just after the check below is not slept through. A
  // cancel from before the waker was added is caught by that check.
  if (cancel) waker = cancel->add_waker([multi] { curl_multi_wakeup(multi); });
  x.begin(multi);
  CURLcode code = CURLE_OK;
  for (;;) {
    if (cancel && cancel->cancelled()) {
      x.stop(HttpFailure::Kind::kCancelled);
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    code = x.continue_if_resumed();
    if (code != CURLE_OK) break;
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      // A failing multi handle gives no CURLcode; this one comes out of kind_of() as kSetup unless
      // a reason was recorded before.
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
    // The only transfer is over, and its code is in the DONE message. An abort by a callback also
    // ends here, with `stopped` holding the real cause.
    if (!running) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) code = message->data.result;
      }
      break;
    }
    // Judged after perform, so bytes that were already waiting count as progress first.
    const auto now = Impl::Clock::now();
    if (x.overdue(now)) {
      code = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    const auto wait = x.wait_before_due(now, kPollInterval);
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
  }
  // The wakers go before the handle they wake.
  if (cancel) cancel->remove_waker(waker);
  x.leave();
  curl_multi_remove_handle(multi, x.easy);
  curl_multi_cleanup(multi);
  // Reads from the easy handle, which outlives the multi handle, and may still call on_head for a
  // response whose head was not settled during the transfer.
  x.finish(code);
  return *x.result;
}

// run() returns a reference into the local exchange; returning by value copies the result out
// before that is destroyed.
HttpResult http_send(HttpRequest request, HttpLimits limits, HttpHandlers handlers, ExchangeContext context) {
  HttpExchange exchange(std::move(request), limits, std::move(handlers), context);
  return exchange.run();
}

}  // namespace platform::http
