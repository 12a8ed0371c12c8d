// Fetching one column from a scripted loopback server: the statuses, entity tags,
// the zlib check, and the bounds on hostile answers (huge announced lengths, bodies
// past the cap, stalls, redirects to other schemes).
#include <gtest/gtest.h>

#include "columnar/fetch/classify_send_error.h"
#include "columnar/fetch/fetch_column.h"
#include "columnar/fetch/validate_zlib.h"
#include "columnar/support/loopback_server.h"
#include "columnar/support/zlib_bytes.h"

namespace {

using namespace columnar;
using namespace columnar::fetch;
using columnar::testing::LoopbackServer;
using columnar::testing::Reply;
using columnar::testing::Request;
using columnar::testing::zlib_of;

// The view borrows the string's storage, so the string has to outlive the use of the span.
std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Both limits lie far below the 20 seconds that the stalling handler waits, so the client gives up
// well before the server does.
HttpClientSettings quick() { return {std::chrono::seconds(2), std::chrono::seconds(1)}; }

TEST(ColumnarValidateZlib, OnlyOneWholeStreamPasses) {
  const std::string sound = zlib_of(std::string(100000, 'a') + "tail");
  // A zlib stream ends with its Adler-32 checksum. Flipping the lowest bit of the last byte leaves
  // the compressed data intact and makes just the checksum wrong.
  std::string bad_adler = sound;
  bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
  struct Case {
    std::string bytes;
    bool valid;
  };
  // Bytes after the end of the stream are tolerated. The compressed empty string passes because it
  // still has a header and a checksum, while zero bytes of input fail. Cutting 5 bytes removes the
  // 4 checksum bytes and the last byte of the compressed data.
  const Case cases[] = {{sound, true},
                        {sound + "trailing bytes", true},
                        {zlib_of(""), true},
                        {"plain text", false},
                        {sound.substr(0, sound.size() - 5), false},
                        {bad_adler, false},
                        {"", false}};
  for (const auto& c : cases) EXPECT_EQ(validate_zlib(span_of(c.bytes)), c.valid) << c.bytes.size();
}

// GoogleTest builds a new fixture for each test, so handlers and the request log don't carry over.
// Members are destroyed in reverse order: the client goes first, then the server, which joins its
// threads.
class ColumnFetch : public ::testing::Test {
 protected:
  // The label "attr" comes back in the error texts that the tests compare.
  FetchResult get(const std::string& path, std::optional<std::string> etag = {}) {
    return fetch_column(client_, server_.url(path), etag, "attr", nullptr);
  }
  LoopbackServer server_;
  HttpClient client_{quick()};
};

TEST_F(ColumnFetch, StatusesAndEntityTags) {
  const std::string body = zlib_of("cells");
  // Handlers run on the server's threads and hold body by reference, so requests have to be over
  // before the test returns.
  server_.on("/quoted", [&](const Request&, Reply& r) { r.send(200, body, {"ETag: \"v1\""}); });
  // The tag ends in two bytes outside ASCII. The fetch still succeeds and the tag is dropped.
  server_.on("/high", [&](const Request&, Reply& r) { r.send(200, body, {"ETag: caf\xc3\xa9"}); });
  server_.on("/cond", [&](const Request& q, Reply& r) {
    // The server stores header names in lower case, so the lookup must use that form.
    if (q.headers.count("if-none-match") && q.headers.at("if-none-match") == "\"v1\"") return r.send(304, "");
    r.send(200, body, {"ETag: \"v1\""});
  });
  for (int status : {204, 400, 403, 404, 500}) {
    // The status is captured by value, since the loop variable is gone by the time a request
    // arrives.
    server_.on("/s" + std::to_string(status), [status](const Request&, Reply& r) { r.send(status, "ignored"); });
  }

  auto quoted = get("/quoted");
  ASSERT_TRUE(quoted.ok());
  // This reference points into the result above, which therefore needs a name of its own.
  auto& fetched = std::get<Fetched>(*quoted);
  EXPECT_EQ(std::string(fetched.bytes.begin(), fetched.bytes.end()), body);
  EXPECT_EQ(fetched.etag, "\"v1\"");
  EXPECT_FALSE(std::get<Fetched>(*get("/high")).etag.has_value());
  EXPECT_TRUE(std::holds_alternative<NotModified>(*get("/cond", std::string("\"v1\""))));
  EXPECT_TRUE(std::holds_alternative<Fetched>(*get("/cond")));
  // 400 and 403 both count as an expired URL, kept apart from the 404 of a missing column.
  EXPECT_TRUE(std::holds_alternative<Expired>(*get("/s400")));
  EXPECT_TRUE(std::holds_alternative<Expired>(*get("/s403")));
  EXPECT_TRUE(std::holds_alternative<NotFound>(*get("/s404")));
  // 204 is a success in HTTP but brings no column, so it fails like 500 and keeps its number in
  // the error.
  for (int status : {204, 500}) {
    auto other = get("/s" + std::to_string(status));
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error(), ColumnarError::http(static_cast<std::uint16_t>(status), "unexpected status for attr"));
  }
}

TEST_F(ColumnFetch, HostileAnswersAreBounded) {
  // Announces 2^62 bytes and sends a few: no reserve of that size, a client error.
  server_.on("/huge", [](const Request&, Reply& r) {
    // Written raw because send would work out the Content-Length from the real body.
    r.write("HTTP/1.1 200 OK\r\nContent-Length: 4611686018427387904\r\n\r\nabcdef");
    r.close();
  });
  server_.on("/stall", [](const Request&, Reply& r) {
    r.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    // Holding the connection open after 3 of 100 bytes denies the client an end of stream, so its
    // own time limit has to end the transfer. Stopping the server cuts the pause short.
    r.pause(std::chrono::seconds(20));
  });
  server_.on("/to-file", [](const Request&, Reply& r) { r.send(302, "", {"Location: file:///etc/passwd"}); });
  server_.on("/to-http", [&](const Request&, Reply& r) { r.send(302, "", {"Location: " + server_.url("/target")}); });
  server_.on("/target", [](const Request&, Reply& r) { r.send(200, zlib_of("moved")); });
  server_.on("/loop", [&](const Request&, Reply& r) { r.send(302, "", {"Location: " + server_.url("/loop")}); });

  auto huge = get("/huge");
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().kind, ColumnarError::Kind::Http);
  // Status 0 marks a failure without a usable answer, even though the server's status line said
  // 200.
  EXPECT_EQ(huge.error().status, 0);

  auto stalled = get("/stall");
  ASSERT_FALSE(stalled.ok());
  // A stall reads as being offline, unlike the broken body above, which is an Http error.
  EXPECT_EQ(stalled.error(), ColumnarError::offline("attr"));

  auto to_file = get("/to-file");
  ASSERT_FALSE(to_file.ok());
  EXPECT_EQ(to_file.error().kind, ColumnarError::Kind::Http);
  EXPECT_TRUE(std::holds_alternative<Fetched>(*get("/to-http")));
  auto looping = get("/loop");
  ASSERT_FALSE(looping.ok());
  // The first request plus kMaxRedirects followed ones is the most the server may see.
  EXPECT_LE(server_.count("/loop"), static_cast<std::size_t>(kMaxRedirects + 1));

  server_.on("/big", [](const Request&, Reply& r) { r.send(200, std::string(5000, 'x')); });
  // Calling perform directly lets the test set a cap of 1000 bytes against a body of 5000.
  auto capped = perform(client_, TransferRequest{server_.url("/big"), std::nullopt, 1000, nullptr});
  EXPECT_TRUE(capped.body_too_large);
  EXPECT_LE(capped.body.size(), 1000u);
  EXPECT_EQ(classify_send_error(capped, "attr").status, 0);
}

TEST_F(ColumnFetch, UnreachableAndUnusableUrls) {
  const std::string url = server_.url("/x");
  // Once stopped, nothing listens on the port that the URL names, so the connection is refused.
  server_.stop();
  auto refused = fetch_column(client_, url, std::nullopt, "attr", nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), ColumnarError::offline("attr"));
  // The bracket of the IPv6 address is never closed, so the URL can't be parsed. That is an Http
  // error with status 0, not offline.
  auto unusable = fetch_column(client_, "http://[::1", std::nullopt, "attr", nullptr);
  ASSERT_FALSE(unusable.ok());
  EXPECT_EQ(unusable.error().kind, ColumnarError::Kind::Http);
  EXPECT_EQ(unusable.error().status, 0);
}

}  // namespace
