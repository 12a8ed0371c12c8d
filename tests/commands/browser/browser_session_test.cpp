// Drives Debian's chromium headless: launch, relay, downloads, close and outside kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <list>
#include <thread>

#include "commands/browser/browser_launch.h"
#include "commands/browser/byte_fetch.h"
#include "commands/support/loopback_http_server.h"

namespace {

using namespace commands::browser;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

// Keeps each event a session sends, so the test thread can wait for one that arrives on an io
// thread. Events are not removed when found, so a wait also succeeds for one that came earlier,
// and two waits can return the same event.
class RecordingSink {
 public:
  // The callback holds a bare pointer to this object, so the sink must stay alive, at the same
  // address, for as long as a session may still send.
  EventSink sink() {
    return [this](const ordered_json& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(e);
      changed_.notify_all();
      return true;
    };
  }
  // The first event the predicate accepts, waiting up to `timeout`.
  std::optional<ordered_json> wait_for(const std::function<bool(const ordered_json&)>& pred,
                                       std::chrono::seconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    std::optional<ordered_json> hit;
    // The predicate runs before the first sleep and after each wake-up, and rescans the list from
    // its start, so an event recorded before this call is not missed. It runs with the mutex held:
    // a predicate that calls back into the sink would deadlock. On timeout the result stays empty.
    changed_.wait_for(lock, timeout, [&] {
      for (const auto& e : events_) {
        if (pred(e)) {
          hit = e;
          return true;
        }
      }
      return false;
    });
    return hit;
  }
  std::optional<ordered_json> closed() {
    return wait_for([](const ordered_json& e) { return e["type"] == "closed"; });
  }
  std::vector<ordered_json> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ordered_json> events_;
};

// Signal 0 delivers nothing and only asks whether the group exists; the negative id addresses the
// whole group, so a surviving helper process counts too. Only ESRCH means gone. It asks 250 times,
// 20 ms apart, about 5 seconds. With pgid 0 it would ask about the test's own group and report
// false after the full wait.
bool group_gone(pid_t pgid) {
  for (int i = 0; i < 250; ++i) {
    if (::kill(-pgid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Polls for up to about 5 seconds, which allows for a folder that is removed a little after the
// event announcing the end.
bool eventually_gone(const fs::path& p) {
  for (int i = 0; i < 250 && fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !fs::exists(p);
}

// Gives each test its own profile root, session table and process groups, with two threads serving
// the io_context. The root's name holds the process id and the test name, so parallel test
// processes do not share folders.
class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vantrelo-chrome-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    sessions_ = new_session_table(root_, std::nullopt);
    // run() does not return while work_ exists, so the threads stay available even when no session
    // has anything pending.
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  void TearDown() override {
    // The order matters. Sessions are ended while the io threads still run, since their handlers
    // need those threads to finish. Dropping the work guard then lets run() return once nothing is
    // left, and only after that can the joins complete. The folder goes last, when nothing is
    // meant to write to it.
    kill_all_sessions(*sessions_);
    EXPECT_TRUE(sessions_->wait_until_idle(std::chrono::seconds(10)));
    groups_->end_all();
    work_.reset();
    for (auto& t : threads_) t.join();
    fs::remove_all(root_);
  }

  // Sinks live in the fixture: a session's last events ("closed" from the clean-up in
  // TearDown, or after a failed assertion) arrive once the test body has returned.
  RecordingSink& new_sink() { return sinks_.emplace_back(); }
  LaunchedBrowser launch(RecordingSink& sink) {
    auto launched = browser_launch(io_, sessions_, groups_, sink.sink());
    // The function returns a value, which rules out the ASSERT macros, so a failed launch is
    // recorded here and an empty LaunchedBrowser comes back. The test goes on, and must check the
    // id or pid itself before relying on it.
    if (!launched.ok()) ADD_FAILURE() << launched.error();
    return launched.ok() ? *launched : LaunchedBrowser{};
  }
  void send(const std::string& id, const ordered_json& message) {
    auto session = sessions_->find(id);
    // A failed ASSERT leaves only this helper, not the calling test, which then carries on to its
    // next statement.
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->queue(message.dump()));
  }
  // The answer to the message with `id`, as relayed by a "message" event.
  std::optional<ordered_json> answer(RecordingSink& sink, int id) {
    // The type is tested first so that only "message" events have their data parsed. That data is
    // itself JSON text. Devtools notifications carry no id and read as -1, which matches none of
    // the ids used here.
    auto e = sink.wait_for([id](const ordered_json& e) {
      return e["type"] == "message" && ordered_json::parse(e["data"].get<std::string>()).value("id", -1) == id;
    });
    if (!e) return std::nullopt;
    return ordered_json::parse((*e)["data"].get<std::string>());
  }

  boost::asio::io_context io_;
  // Declared after io_, because it is built from that object's executor.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  std::vector<std::thread> threads_;
  // A list, because its elements keep their addresses when another sink is added, and the
  // callbacks handed out point at them.
  std::list<RecordingSink> sinks_;
  fs::path root_;
  std::shared_ptr<BrowserSessions> sessions_;
  std::shared_ptr<platform::ProcessGroups> groups_ = std::make_shared<platform::ProcessGroups>();
};

TEST_F(Browser, RelaysMessagesAndClosesWithItsWholeGroup) {
  RecordingSink& sink = new_sink();
  auto b = launch(sink);
  ASSERT_FALSE(b.id.empty());
  EXPECT_EQ(b.kind, "chromium");
  EXPECT_EQ(b.ws_url.rfind("ws://127.0.0.1:", 0), 0u);
  EXPECT_EQ(b.download_path, (root_ / b.id / "downloads").string());
  send(b.id, {{"id", 1}, {"method", "Browser.getVersion"}});
  auto version = answer(sink, 1);
  ASSERT_TRUE(version);
  EXPECT_NE((*version)["result"]["product"].get<std::string>().find("Chrome"), std::string::npos);

  // Asks the session to end from this side; the "closed" reason below tells this apart from a
  // browser that ended by itself.
  sessions_->find(b.id)->raise_close();
  auto closed = sink.closed();
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["reason"], "closed");
  EXPECT_TRUE(group_gone(static_cast<pid_t>(b.pid)));
  EXPECT_TRUE(eventually_gone(root_ / b.id));
  EXPECT_FALSE(sessions_->find(b.id));  // a send now finds no session
  // Nothing may be relayed after "closed", so it has to be the last event recorded.
  EXPECT_EQ(sink.events().back()["type"], "closed");
}

TEST_F(Browser, KilledFromOutsideTheSessionEnds) {
  RecordingSink& sink = new_sink();
  auto b = launch(sink);
  // Guards the kill below: with pid 0 it would send SIGKILL to the test's own process group.
  ASSERT_NE(b.pid, 0u);
  // Only the main process is killed, not its group, so the later group check shows that the
  // remaining processes are ended as well.
  ASSERT_EQ(::kill(static_cast<pid_t>(b.pid), SIGKILL), 0);
  auto closed = sink.closed();
  ASSERT_TRUE(closed);
  // The process exit and the loss of the socket are noticed independently, so whichever comes
  // first sets the reason. Code 137 is 128 plus 9, the number of SIGKILL.
  const std::string reason = (*closed)["reason"];
  EXPECT_TRUE(reason == "browser exited with code 137" || reason == "websocket ended" ||
              reason == "browser closed the devtools socket" || reason == "websocket error")
      << reason;
  EXPECT_TRUE(group_gone(static_cast<pid_t>(b.pid)));
  EXPECT_TRUE(eventually_gone(root_ / b.id));
}

TEST_F(Browser, DownloadsAreReadOnceFromTheSessionsFolder) {
  testing_support::LoopbackHttpServer server;
  auto file = testing_support::reply(200, "%PDF-1.7 fake patent");
  // The attachment disposition makes the browser download the reply instead of showing it.
  file.headers = {{"Content-Type", "application/octet-stream"}, {"Content-Disposition", "attachment; filename=\"p.pdf\""}};
  server.set("/p.pdf", file);
  RecordingSink& sink = new_sink();
  auto b = launch(sink);
  // With "allowAndName" the browser names the file after the download's guid, which is the name
  // read_download is given later. Without eventsEnabled no progress event would arrive to wait
  // for.
  send(b.id, {{"id", 1},
              {"method", "Browser.setDownloadBehavior"},
              {"params", {{"behavior", "allowAndName"}, {"downloadPath", b.download_path}, {"eventsEnabled", true}}}});
  // Waits for the setting to be confirmed before the page is opened, so the download cannot start
  // under the default behaviour.
  ASSERT_TRUE(answer(sink, 1));
  send(b.id, {{"id", 2}, {"method", "Target.createTarget"}, {"params", {{"url", server.url("/p.pdf")}}}});
  auto done = sink.wait_for([](const ordered_json& e) {
    if (e["type"] != "message") return false;
    auto m = ordered_json::parse(e["data"].get<std::string>());
    return m.value("method", "") == "Browser.downloadProgress" && m["params"].value("state", "") == "completed";
  });
  if (!done) {
    for (const auto& e : sink.events()) ADD_FAILURE() << e.dump().substr(0, 300);
  }
  ASSERT_TRUE(done);
  const std::string guid = ordered_json::parse((*done)["data"].get<std::string>())["params"]["guid"];
  auto bytes = read_download(sessions_->profile_root(), b.id, guid);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "%PDF-1.7 fake patent");
  // The first read consumed the file, so the same guid cannot be read twice.
  EXPECT_FALSE(read_download(sessions_->profile_root(), b.id, guid).ok());
  sessions_->find(b.id)->raise_close();
  EXPECT_TRUE(sink.closed());
}

TEST_F(Browser, FailedLaunchesCleanUp) {
  const fs::path bin = root_ / "bin";
  fs::create_directories(bin);
  auto script = [&](const std::string& body) {
    const fs::path p = bin / "chromium";
    { std::ofstream(p) << "#!/bin/sh\n" << body << "\n"; }
    // The block above closes the stream first: the text must be flushed before the script runs,
    // and Linux can refuse to execute a file still open for writing.
    fs::permissions(p, fs::perms::owner_all);
  };
  RecordingSink& sink = new_sink();
  script("exit 21");
  auto exited = browser_launch(io_, sessions_, groups_, sink.sink(), {bin.string(), DEVTOOLS_WAIT_LIMIT});
  ASSERT_FALSE(exited.ok());
  EXPECT_EQ(exited.error(), "browser exited before devtools was ready (exit code: 21)");

  // The shell waits on a background child, so it outlives the 300 ms limit, and its group holds
  // two processes to clean up rather than one.
  script("sleep 30 & wait");
  auto timed_out = browser_launch(io_, sessions_, groups_, sink.sink(), {bin.string(), std::chrono::milliseconds(300)});
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error(), "timed out waiting for the browser devtools port");

  // This folder is never created, so the search finds no executable at all.
  auto none = browser_launch(io_, sessions_, groups_, sink.sink(), {(root_ / "empty").string(), DEVTOOLS_WAIT_LIMIT});
  EXPECT_EQ(none.error(), "no-browser");

  // After all three failures no session, event, process group or profile folder may remain; only
  // the folder of fake browsers is left.
  EXPECT_EQ(sessions_->size(), 0u);
  EXPECT_TRUE(sink.events().empty());
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(root_)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"bin"});
  EXPECT_EQ(groups_->size(), 0u);
}

TEST_F(Browser, KillAllSessionsEndsEveryBrowser) {
  RecordingSink& one = new_sink();
  RecordingSink& two = new_sink();
  auto a = launch(one);
  auto b = launch(two);
  kill_all_sessions(*sessions_);
  // Checked without polling: the table must already be empty when the call returns, while the
  // closing events and process exits are waited for below.
  EXPECT_EQ(sessions_->size(), 0u);
  ASSERT_TRUE(one.closed());
  ASSERT_TRUE(two.closed());
  EXPECT_TRUE(group_gone(static_cast<pid_t>(a.pid)));
  EXPECT_TRUE(group_gone(static_cast<pid_t>(b.pid)));
}

}  // namespace
