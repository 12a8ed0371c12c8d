// Round trips of DevTools messages whose answers are 1 KiB and 4 MiB: through a
// session's pump (queue, socket, browser, socket, event sink) against a Beast client
// of our own on a second connection to the same browser. Both sides are warm loops in
// this one process, against the same page.
#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/url/parse.hpp>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "commands/browser/browser_launch.h"

namespace {

using namespace commands::browser;
using nlohmann::ordered_json;

// The answer's id: the browser writes it first ({"id":N,...}); both sides read it the
// same way, without parsing the whole answer.
int leading_id(std::string_view text) {
  // Returns 0 for text that doesn't start this way, such as an event, so 0 means "no answer" and
  // real ids must start at 1. At most 12 characters are copied, and atoi stops at the first
  // non-digit: {"id":42,"result":... gives 42, whatever the length of the answer.
  constexpr std::string_view kHead = "{\"id\":";
  if (text.substr(0, kHead.size()) != kHead) return 0;
  return std::atoi(std::string(text.substr(kHead.size(), 12)).c_str());
}

// Hands answers from the event sink to the benchmark thread, keyed by request id; the mutex guards
// the map on both sides.
struct Waiter {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, std::string> answers;
  bool take(int id, std::string& out) {
    std::unique_lock lock(mutex);
    // The predicate is tested before waiting, so an answer that arrived before this call is found
    // at once. After 30 seconds without one, take returns false and leaves out untouched.
    bool ok = changed.wait_for(lock, std::chrono::seconds(30), [&] { return answers.count(id) > 0; });
    if (ok) {
      // Moving the text out avoids a second copy of up to 4 MiB, and erasing the entry keeps the
      // map from growing with each round.
      out = std::move(answers[id]);
      answers.erase(id);
    }
    return ok;
  }
};

struct Fixture {
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  // Must stay below io and work: the thread starts during member initialization, and without the
  // guard run() would return at once for lack of work.
  std::thread runner{[this] { io.run(); }};
  std::shared_ptr<BrowserSessions> sessions =
      new_session_table(std::filesystem::temp_directory_path() / "vantrelo-relay-bench", std::nullopt);
  std::shared_ptr<platform::ProcessGroups> groups = std::make_shared<platform::ProcessGroups>();
  Waiter waiter;
  LaunchedBrowser launched;
  std::string page_session;
  std::string target_id;
  int next_id = 1;

  Fixture() {
    auto r = browser_launch(io, sessions, groups, [this](const ordered_json& e) {
      if (e["type"] != "message") return true;
      const auto& data = e["data"].get_ref<const std::string&>();
      // Messages without a leading id are dropped here, as nobody waits for them.
      if (int id = leading_id(data)) {
        std::lock_guard lock(waiter.mutex);
        waiter.answers[id] = data;
        waiter.changed.notify_all();
      }
      return true;
    });
    if (!r.ok()) throw std::runtime_error(r.error());
    // call() looks the session up by launched.id, so this must be set before the first call below.
    launched = *r;
    auto target = call({{"method", "Target.createTarget"}, {"params", {{"url", "about:blank"}}}});
    auto attached = call({{"method", "Target.attachToTarget"},
                          {"params", {{"targetId", target["result"]["targetId"]}, {"flatten", true}}}});
    page_session = attached["result"]["sessionId"];
    target_id = target["result"]["targetId"];
  }
  ~Fixture() {
    // The sessions end while the runner still serves io. Only then is the guard released, which
    // lets run() return; joining before that would block forever.
    kill_all_sessions(*sessions);
    (void)sessions->wait_until_idle(std::chrono::seconds(10));
    work.reset();
    runner.join();
  }
  std::string call_raw(ordered_json message) {
    // The counter has no lock, so calls must come from one thread at a time.
    const int id = next_id++;
    message["id"] = id;
    sessions->find(launched.id)->queue(message.dump());
    std::string answer;
    if (!waiter.take(id, answer)) throw std::runtime_error("no answer");
    return answer;
  }
  // Parses the whole answer, which suits the setup calls; the timed loop uses call_raw to leave
  // that cost out.
  ordered_json call(ordered_json message) { return ordered_json::parse(call_raw(std::move(message))); }
};

Fixture& fixture() {
  // Built on first use and shared by both benchmarks, so the browser starts once, outside the
  // timed loops.
  static Fixture f;
  return f;
}

ordered_json evaluate(const std::string& session, std::size_t bytes) {
  // The page builds the string itself, so the request stays short while the answer carries the
  // given number of characters plus its JSON envelope.
  return {{"method", "Runtime.evaluate"},
          {"sessionId", session},
          {"params", {{"expression", "'x'.repeat(" + std::to_string(bytes) + ")"}, {"returnByValue", true}}}};
}

void BM_ThroughPump(benchmark::State& state) {
  auto& f = fixture();
  const auto message = evaluate(f.page_session, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(f.call_raw(message));
  // Counts the repeated characters only, not the request or the envelope.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ThroughPump)->Arg(1024)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_DirectBeastClient(benchmark::State& state) {
  auto& f = fixture();
  namespace websocket = boost::beast::websocket;
  // Never run: the client uses only blocking calls, which need no running context.
  boost::asio::io_context io;
  websocket::stream<boost::asio::ip::tcp::socket> ws(io);
  auto url = boost::urls::parse_uri(f.launched.ws_url);
  const auto port = static_cast<unsigned short>(std::stoi(std::string(url->port())));
  ws.next_layer().connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
  ws.read_message_max(kMaxDevtoolsMessageBytes);
  ws.handshake("127.0.0.1:" + std::string(url->port()), std::string(url->encoded_path()));
  int id = 1'000'000;
  // A page session of this connection's own: sessions belong to the connection that
  // attached them.
  auto round_trip = [&](ordered_json message) {
    message["id"] = ++id;
    ws.text(true);
    ws.write(boost::asio::buffer(message.dump()));
    // Reads past events until the answer with this id arrives. The buffer is new for each message
    // because read appends to what it already holds.
    for (;;) {
      boost::beast::flat_buffer buffer;
      ws.read(buffer);
      auto answer = boost::beast::buffers_to_string(buffer.data());
      if (leading_id(answer) == id) return answer;
    }
  };
  // Attaches to the fixture's target, so both benchmarks evaluate in the same page.
  auto attached = ordered_json::parse(round_trip({{"method", "Target.attachToTarget"}, {"params", {{"targetId", f.target_id}, {"flatten", true}}}}));
  const auto message = evaluate(attached["result"]["sessionId"], static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(round_trip(message));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirectBeastClient)->Arg(1024)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
