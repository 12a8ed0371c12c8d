// One HTTP exchange over libcurl: http and https only, also on every redirect; the
// final response's head goes to on_head before any of its body, so that its status is
// judged before a body cap; the body streams to on_body piece by piece, within
// max_body_bytes. Every libcurl setting is checked; a refused one fails the exchange
// before it sends anything.
//
// run() blocks the calling thread (callers use the blocking pool or a thread of their
// own); ExchangeLoop drives several on one thread. A CancelToken ends it at once. A
// receiver without room holds the body back: nothing more is read from the network
// until it resumes the exchange.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "platform/http/cancel_token.h"
#include "platform/http/connection_share.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

namespace platform::http {

enum class HeadAnswer {
  kTakeBody,  // hand the body to on_body, within max_body_bytes
  kDropBody,  // read the body and let it go, uncounted
  kStop,      // end the exchange: kRefusedHead
};

// Lets a held body go on; callable once, from any thread, also after the exchange has
// ended (it does nothing then).
using ResumeBody = std::function<void()>;

struct HttpHandlers {
  // Once, with the final response's head (not that of an interim 1xx, nor of a redirect
  // that is followed). Empty: every body is taken.
  std::function<HeadAnswer(const HttpHead&)> on_head;
  // Each piece of a taken body, in order; false ends the exchange (kRefusedBody).
  // Empty: the pieces are counted against the cap and let go.
  std::function<bool(std::string_view)> on_body;
  // Asked before each piece of a taken body whether the receiver takes it now. False
  // holds the body: libcurl keeps the piece and it is offered again once `resume` has
  // been called (at once, from inside this call, when room came meanwhile). Empty: the
  // body is never held.
  std::function<bool(const ResumeBody& resume)> has_room;
};

struct ExchangeContext {
  const ConnectionShare* share = nullptr;  // must outlive the exchange
  CancelToken* cancel = nullptr;           // must outlive the exchange
};

using HttpResult = base::Result<HttpHead, HttpFailure>;

class HttpExchange {
 public:
  HttpExchange(HttpRequest request, HttpLimits limits, HttpHandlers handlers, ExchangeContext context = {});
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Runs the exchange to its end on the calling thread; once only.
  const HttpResult& run();
  // After run(), or once an ExchangeLoop has returned the exchange.
  const HttpResult& result() const;

  struct Impl;

 private:
  friend class ExchangeLoop;
  std::unique_ptr<Impl> impl_;
};

// One exchange, run at once.
HttpResult http_send(HttpRequest request, HttpLimits limits, HttpHandlers handlers, ExchangeContext context = {});

}  // namespace platform::http
