// The HTTP client against a scripted loopback server: which head counts, the order of
// status and body caps, redirects and their schemes, what goes out, cancels and
// handler failures, and several exchanges on one loop.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "columnar/support/loopback_server.h"
#include "platform/http/exchange_loop.h"
#include "platform/http/http_exchange.h"
#include "platform/http/resolve_url.h"

namespace {

using namespace platform::http;
using columnar::testing::LoopbackServer;
using columnar::testing::Reply;
using columnar::testing::Request;
using Kind = HttpFailure::Kind;

// What the handlers saw of one exchange.
struct Seen {
  // One entry per call of on_head, in order, so a test can check how often a head was reported and
  // not only which status came last.
  std::vector<long> heads;
  std::string body;
};

// The handlers keep a reference to `seen`, so it must outlive the exchange. The status is recorded
// before `judge` answers, so a refused head is still counted; with no judge, each body is taken.
HttpHandlers recording(Seen& seen, std::function<HeadAnswer(const HttpHead&)> judge = nullptr) {
  HttpHandlers handlers;
  handlers.on_head = [&seen, judge](const HttpHead& head) {
    seen.heads.push_back(head.status);
    return judge ? judge(head) : HeadAnswer::kTakeBody;
  };
  handlers.on_body = [&seen](std::string_view piece) {
    seen.body.append(piece);
    return true;
  };
  return handlers;
}

// With the default of 0 redirects, a 3xx response is itself the answer.
HttpRequest get(const std::string& url, long max_redirects = 0) {
  HttpRequest request;
  request.url = url;
  request.max_redirects = max_redirects;
  return request;
}

// Caps the body and bounds the connect; the other limits keep their defaults unless a test sets
// them on the returned value.
HttpLimits capped(std::uint64_t max_body_bytes) {
  HttpLimits limits;
  limits.connect_timeout = std::chrono::seconds(5);
  limits.max_body_bytes = max_body_bytes;
  return limits;
}

HeadAnswer refuse_errors(const HttpHead& head) { return head.status >= 400 ? HeadAnswer::kStop : HeadAnswer::kTakeBody; }

// GoogleTest builds a new fixture for each test, so each starts with its own server, without
// routes or request counts left from another.
class Exchange : public ::testing::Test {
 protected:
  LoopbackServer server_;
};

TEST_F(Exchange, StatusIsJudgedBeforeTheBodyCap) {
  server_.on("/missing", [](const Request&, Reply& r) { r.send(404, std::string(5000, 'e')); });
  server_.on("/long", [](const Request&, Reply& r) { r.send(200, std::string(5000, 'x')); });
  // No Content-Length here: the body ends when the connection closes, so the excess can only be
  // noticed by counting bytes as they arrive.
  server_.on("/unstated", [](const Request&, Reply& r) {
    r.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'x'));
    r.close();
  });
  server_.on("/fits", [](const Request&, Reply& r) { r.send(200, "small", {"X-Tag: a b "}); });
  struct Case {
    std::string path;
    std::optional<Kind> failure;
    // An upper bound, since how the transfer is cut into pieces is not fixed. For /unstated up to
    // the cap of 100 may arrive before the failure; 0 means on_body must not have been given a
    // single byte.
    std::size_t max_body_delivered;
  };
  const Case cases[] = {
      {"/missing", Kind::kRefusedHead, 0},  // a refused status, whatever length its page states
      {"/long", Kind::kBodyTooLarge, 0},    // the stated length fails before any piece
      {"/unstated", Kind::kBodyTooLarge, 100},
      {"/fits", std::nullopt, 5},
  };
  for (const auto& c : cases) {
    Seen seen;
    auto result = http_send(get(server_.url(c.path)), capped(100), recording(seen, refuse_errors));
    // Holds for the failing rows too: the 200 of /long reaches on_head although its stated 5000
    // bytes already exceed the cap of 100.
    ASSERT_EQ(seen.heads.size(), 1u) << c.path;
    EXPECT_LE(seen.body.size(), c.max_body_delivered) << c.path;
    if (!c.failure) {
      ASSERT_TRUE(result.ok()) << c.path << ": " << result.error().detail;
      EXPECT_EQ(seen.body, "small");
      EXPECT_EQ(result->status, 200);
      EXPECT_EQ(result->content_length, 5u);
      // The lookup ignores the case of the name. The space after the colon is not part of the
      // value, but the trailing one is kept.
      EXPECT_EQ(result->header("x-tag"), "a b ");
      continue;
    }
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.error().kind, *c.failure) << c.path;
    ASSERT_TRUE(result.error().head.has_value()) << c.path;
    EXPECT_EQ(result.error().head->status, seen.heads.front()) << c.path;
  }
}

TEST_F(Exchange, OnlyTheFinalHeadCounts) {
  // Two responses to one request: the raw 100 is interim, and the 200 that follows is the real
  // answer.
  server_.on("/interim", [](const Request&, Reply& r) {
    r.write("HTTP/1.1 100 Continue\r\nX-Early: 1\r\n\r\n");
    r.send(200, "done", {"X-Late: 2"});
  });
  server_.on("/hop", [&](const Request&, Reply& r) {
    r.send(302, "moved away", {"Location: /interim", "X-Hop: 1"});
  });
  // A 300 that carries a Location is followed like a 302, here with an absolute address where /hop
  // gives a relative one.
  server_.on("/odd", [&](const Request&, Reply& r) { r.send(300, "choices", {"Location: " + server_.url("/interim")}); });
  for (const std::string path : {"/interim", "/hop", "/odd"}) {
    Seen seen;
    auto result = http_send(get(server_.url(path), 3), capped(100), recording(seen));
    ASSERT_TRUE(result.ok()) << path;
    // A single 200 on each path shows that neither the interim 100 nor a followed 3xx is passed to
    // on_head; the body check below shows the same for the text of the redirect page.
    EXPECT_EQ(seen.heads, std::vector<long>{200}) << path;
    EXPECT_EQ(seen.body, "done") << path;
    EXPECT_EQ(result->effective_url, server_.url("/interim")) << path;
    EXPECT_EQ(result->header("X-Late"), "2") << path;
    EXPECT_FALSE(result->header("X-Early")) << path;
    EXPECT_FALSE(result->header("X-Hop")) << path;
  }
  // Without redirects allowed the 3xx is the answer, its body included.
  Seen seen;
  auto kept = http_send(get(server_.url("/hop")), capped(100), recording(seen));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->status, 302);
  EXPECT_EQ(kept->header("location"), "/interim");
  EXPECT_EQ(seen.body, "moved away");
}

TEST_F(Exchange, RedirectsStayOnHttpAndWithinTheirCount) {
  server_.on("/to-file", [](const Request&, Reply& r) { r.send(302, "", {"Location: file:///etc/passwd"}); });
  server_.on("/to-ftp", [](const Request&, Reply& r) { r.send(301, "", {"Location: ftp://127.0.0.1/x"}); });
  server_.on("/loop", [&](const Request&, Reply& r) { r.send(302, "", {"Location: " + server_.url("/loop")}); });
  struct Case {
    std::string url;
    Kind kind;
  };
  // The first three rows fail on a redirect the server sends, the last two on the request's own
  // address: a scheme other than HTTP, and an IPv6 host without its closing bracket.
  const Case cases[] = {
      {server_.url("/to-file"), Kind::kBadRequest},
      {server_.url("/to-ftp"), Kind::kBadRequest},
      {server_.url("/loop"), Kind::kTooManyRedirects},
      {"file:///etc/passwd", Kind::kBadRequest},
      {"http://[::1", Kind::kBadRequest},
  };
  for (const auto& c : cases) {
    Seen seen;
    auto result = http_send(get(c.url, 4), capped(100), recording(seen));
    ASSERT_FALSE(result.ok()) << c.url;
    EXPECT_EQ(result.error().kind, c.kind) << c.url << ": " << result.error().detail;
    // The server did answer the first three rows with a 301 or 302, but a redirect that cannot be
    // followed is not reported as a head either.
    EXPECT_TRUE(seen.heads.empty()) << c.url;
    EXPECT_FALSE(result.error().text.empty());
  }
  // The first request plus the four redirects allowed make five; the fifth 302 would need one more
  // and ends the exchange.
  EXPECT_EQ(server_.count("/loop"), 5u);
}

TEST_F(Exchange, SendsTheRequestAsGiven) {
  server_.on("/echo", [](const Request& q, Reply& r) { r.send(200, q.method + " " + q.body); });
  struct Case {
    std::string method;
    // Optional, so that no body and an empty body stay apart: PUT with an empty string must send a
    // Content-Length of 0, DELETE with none must send no such header.
    std::optional<std::string> body;
    std::string answer;
    std::string content_length;  // as the server saw it; "-" for none
  };
  const Case cases[] = {
      {"GET", std::nullopt, "GET ", "-"},
      {"POST", std::string("a=1&b=2"), "POST a=1&b=2", "7"},
      {"PUT", std::string(), "PUT ", "0"},  // an empty body is still a body
      {"DELETE", std::nullopt, "DELETE ", "-"},
      {"HEAD", std::nullopt, "", "-"},      // the head alone
      {"GET", std::string("odd"), "GET odd", "3"},
  };
  for (const auto& c : cases) {
    HttpRequest request = get(server_.url("/echo"));
    request.method = c.method;
    // The view points into the table's string, which outlives the blocking http_send below.
    if (c.body) request.body = std::string_view(*c.body);
    // To libcurl, a header name with nothing after the colon means leaving out the header it would
    // add by itself; the check on "accept" below relies on that.
    request.header_lines = {"X-One: 1", "Accept:"};
    request.user_agent = "probe/1";
    Seen seen;
    auto result = http_send(request, capped(100), recording(seen));
    ASSERT_TRUE(result.ok()) << c.method;
    EXPECT_EQ(seen.body, c.answer) << c.method;
    // http_send has returned, so the last recorded request is this row's. HEAD has no response
    // body to echo the method, which is why the method is also checked on the server's side.
    const Request sent = server_.requests().back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.headers.count("content-length") ? sent.headers.at("content-length") : "-", c.content_length)
        << c.method;
    EXPECT_EQ(sent.headers.at("x-one"), "1");
    EXPECT_EQ(sent.headers.at("user-agent"), "probe/1");
    EXPECT_EQ(sent.headers.count("accept"), 0u);
  }
}

TEST_F(Exchange, HandlersEndTheExchangeAndTheirThrowsAreCaught) {
  server_.on("/ok", [](const Request&, Reply& r) { r.send(200, "body"); });
  HttpHandlers refusing;
  refusing.on_body = [](std::string_view) { return false; };
  HttpHandlers throwing_body;
  // The return type has to be spelled out: a lambda that only throws would deduce void and not
  // convert to a handler returning bool.
  throwing_body.on_body = [](std::string_view) -> bool { throw std::runtime_error("disk full"); };
  HttpHandlers throwing_head;
  throwing_head.on_head = [](const HttpHead&) -> HeadAnswer { throw std::runtime_error("bad head"); };
  HttpHandlers dropping;
  dropping.on_head = [](const HttpHead&) { return HeadAnswer::kDropBody; };
  // Throwing makes a wrong call visible: it would end the exchange as kHandlerFailed, while this
  // row expects success. Its cap of 2 is also below the 4 bytes of "body".
  dropping.on_body = [](std::string_view) -> bool { throw std::logic_error("a dropped body reached on_body"); };
  struct Case {
    const char* name;
    HttpHandlers handlers;
    std::uint64_t cap;
    std::optional<Kind> kind;
    std::string detail;
  };
  const Case cases[] = {
      {"refusing", refusing, 100, Kind::kRefusedBody, ""},
      {"throwing body", throwing_body, 100, Kind::kHandlerFailed, "disk full"},
      {"throwing head", throwing_head, 100, Kind::kHandlerFailed, "bad head"},
      {"dropping", dropping, 2, std::nullopt, ""},  // the cap binds taken bodies only
  };
  for (const auto& c : cases) {
    auto result = http_send(get(server_.url("/ok")), capped(c.cap), c.handlers);
    if (!c.kind) {
      EXPECT_TRUE(result.ok()) << c.name;
      continue;
    }
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().kind, *c.kind) << c.name;
    // An empty detail in the table means the text is not compared, not that it must be empty.
    if (!c.detail.empty()) {
      EXPECT_EQ(result.error().detail, c.detail) << c.name;
    }
  }
}

TEST_F(Exchange, ACancelFromAnotherThreadEndsAWaitingExchange) {
  // States 100 bytes, sends 3 and then goes quiet for a minute, so the exchange is still waiting
  // when the cancel comes.
  server_.on("/slow", [](const Request&, Reply& r) {
    r.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    r.pause(std::chrono::seconds(60));
  });
  CancelToken cancel;
  std::promise<void> head_seen;
  HttpHandlers handlers;
  handlers.on_head = [&](const HttpHead&) {
    head_seen.set_value();
    return HeadAnswer::kTakeBody;
  };
  std::optional<HttpResult> result;
  std::thread runner([&] { result.emplace(http_send(get(server_.url("/slow")), capped(1000), handlers, {nullptr, &cancel})); });
  // Waiting for the head makes sure the cancel hits an exchange under way and not one that has yet
  // to start.
  ASSERT_EQ(head_seen.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  cancel.cancel();
  // `result` is written by the runner thread and has no lock; the join is what makes reading it
  // below correct.
  runner.join();
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error().kind, Kind::kCancelled);

  // A token that has fired ends later exchanges before they send anything.
  auto late = http_send(get(server_.url("/slow")), capped(1000), {}, {nullptr, &cancel});
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().kind, Kind::kCancelled);
  // Still one request, the cancelled one: the later exchange never reached the server.
  EXPECT_EQ(server_.count("/slow"), 1u);
}

TEST_F(Exchange, NetworkFailuresHaveTheirKinds) {
  // The stated 100 bytes fit the cap of 1000, so only the stall limit of one second can end this
  // row early.
  server_.on("/stall", [](const Request&, Reply& r) {
    r.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    r.pause(std::chrono::seconds(60));
  });
  server_.on("/cut", [](const Request&, Reply& r) {
    r.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    r.close();
  });
  server_.on("/heads", [](const Request&, Reply& r) { r.send(200, "", {"X-Big: " + std::string(3000, 'h')}); });
  HttpLimits stall = capped(1000);
  stall.stall_timeout = std::chrono::seconds(1);
  HttpLimits small_heads = capped(1000);
  small_heads.max_head_bytes = 1000;
  // The server is destroyed when the lambda returns, which leaves an address whose port nobody
  // listens on.
  const std::string closed_port_url = [] {
    LoopbackServer gone;
    return gone.url("/x");
  }();
  struct Case {
    std::string url;
    HttpLimits limits;
    Kind kind;
    // Tells a failure to reach the server from one that came after the connection stood.
    bool connected;
  };
  const Case cases[] = {
      {server_.url("/stall"), stall, Kind::kTimedOut, true},
      {server_.url("/cut"), capped(1000), Kind::kTransfer, true},
      {server_.url("/heads"), small_heads, Kind::kHeadTooLarge, true},
      {closed_port_url, capped(1000), Kind::kUnreachable, false},
  };
  for (const auto& c : cases) {
    auto result = http_send(get(c.url), c.limits, {});
    ASSERT_FALSE(result.ok()) << c.url;
    EXPECT_EQ(result.error().kind, c.kind) << c.url << ": " << result.error().detail;
    EXPECT_EQ(result.error().connected, c.connected) << c.url;
  }
}

TEST_F(Exchange, OneLoopDrivesSeveralAtOnce) {
  for (int i = 0; i < 4; ++i) {
    // `i` is captured by value because the handler runs after this loop has moved on. The bodies
    // are "a", "bb", "ccc" and "dddd", so a mix-up between exchanges would show.
    server_.on("/n" + std::to_string(i), [i](const Request&, Reply& r) { r.send(200, std::string(i + 1, static_cast<char>('a' + i))); });
  }
  ConnectionShare share;
  // Sized once and never grown: the handlers hold references to the elements, which a reallocation
  // would leave dangling.
  std::vector<Seen> seen(5);
  std::vector<std::unique_ptr<HttpExchange>> exchanges;
  for (int i = 0; i < 4; ++i) {
    exchanges.push_back(std::make_unique<HttpExchange>(get(server_.url("/n" + std::to_string(i))), capped(100),
                                                       recording(seen[i]), ExchangeContext{&share, nullptr}));
  }
  exchanges.push_back(std::make_unique<HttpExchange>(get("http://[::1"), capped(100), recording(seen[4])));
  // Declared after the exchanges and the share, so it is destroyed before the objects it was given
  // references to.
  ExchangeLoop loop;
  for (auto& e : exchanges) loop.add(*e);
  std::size_t ended = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ended < exchanges.size() && std::chrono::steady_clock::now() < give_up) {
    // The malformed address has to come out of wait_some like the others; otherwise the count
    // stays at four until the deadline and the check below fails.
    ended += loop.wait_some(std::chrono::milliseconds(100)).size();
  }
  ASSERT_EQ(ended, exchanges.size());
  EXPECT_EQ(loop.running(), 0u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(exchanges[i]->result().ok()) << i;
    EXPECT_EQ(seen[i].body, std::string(i + 1, static_cast<char>('a' + i)));
  }
  ASSERT_FALSE(exchanges[4]->result().ok());
  EXPECT_EQ(exchanges[4]->result().error().kind, Kind::kBadRequest);
}

TEST(ResolveUrl, ReferencesAgainstTheirBase) {
  struct Case {
    std::string base;
    std::string reference;
    std::optional<std::string> resolved;
  };
  // A relative path replaces the last segment, so "c" against /a/b gives /a/c, and "../up" climbs
  // from /a/ to /up. The base's query is dropped, and a reference starting with "//" takes over
  // only the scheme.
  const Case cases[] = {
      {"http://localhost:8080/a/b?q=1", "/final", "http://localhost:8080/final"},
      {"http://localhost:8080/a/b", "c", "http://localhost:8080/a/c"},
      {"http://localhost/a/b", "../up", "http://localhost/up"},
      {"http://localhost/a", "https://example.com/x", "https://example.com/x"},
      {"https://example.com/a", "//other.org/p", "https://other.org/p"},
      {"not a url", "/x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_url(c.base, c.reference), c.resolved) << c.base << " + " << c.reference;
}

}  // namespace
