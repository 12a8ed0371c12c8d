// The dispatcher: exact matching, synchronous and asynchronous answers, argument
// errors, raw results and bodies that throw.
#include "ipc/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "framework/support/fake_webview.h"

namespace {

using Json = nlohmann::ordered_json;

// One call made on the sink. `thread` is the thread that made it, which lets a test tell an answer
// given inside the call from one given by a task.
struct Answer {
  std::string kind;  // "resolve", "raw", "reject"
  std::string text;
  std::thread::id thread;
};

// Keeps each answer it receives instead of only the first, so a command that answers twice shows
// up in the count. Answers may come from other threads, hence the mutex.
class WaitingSink : public framework::ReplySink {
 public:
  void resolve(framework::InvokeResponseBody body) override {
    if (auto* raw = std::get_if<framework::Bytes>(&body.value)) {
      // Built from a range, so zero bytes inside the data are kept.
      put({"raw", std::string(raw->begin(), raw->end()), std::this_thread::get_id()});
    } else {
      put({"resolve", std::get<framework::InvokeResponseBody::Json>(body.value).text, std::this_thread::get_id()});
    }
  }
  void reject(std::string error_json) override { put({"reject", std::move(error_json), std::this_thread::get_id()}); }

  // Blocks until at least `n` answers are in, then returns a copy of the whole list. After ten
  // seconds it returns what has arrived, which may be fewer than `n` or none.
  std::vector<Answer> wait(std::size_t n = 1) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return answers_.size() >= n; });
    return answers_;
  }
  // Does not wait, so a test can check that no answer has come yet.
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }

 private:
  void put(Answer a) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(a));
    cv_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Answer> answers_;
};

// Sets up a dispatcher over a small table in which each command stands for one way of answering:
// sync or async, value, raw bytes, error, throw or deferred. `app_` is declared before
// `dispatcher_`, so it exists when the dispatcher is built and is destroyed after it.
class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() : app_({2, 2}) {
    auto table = std::make_shared<ipc::CommandTable>();
    table->add("store_kv_get", ipc::ExecMode::Sync, [](ipc::Call& call) -> ipc::CommandResult {
      TRY_ASSIGN(auto key, call.string_arg("key"));
      return Json{{"key", key}};
    });
    table->add("local_db_list", ipc::ExecMode::Sync, [](ipc::Call&) -> ipc::CommandResult { return Json(); });
    table->add("secret_get", ipc::ExecMode::Async, [this](ipc::Call& call) -> ipc::CommandResult {
      // Holds until the test has seen the handler return.
      std::unique_lock lock(gate_mutex_);
      gate_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
      // The key is read only after the gate wait, so a missing key cannot be reported before the
      // test opens the gate or ten seconds pass.
      TRY_ASSIGN(auto key, call.string_arg("key"));
      return Json(key);
    });
    table->add("local_media_get_bytes", ipc::ExecMode::Sync,
               [](ipc::Call&) -> ipc::CommandResult { return framework::Bytes{'a', 'b', 0, 'c'}; });
    // The bytes are wrapped in Json, so they are answered as the list [1,2], whereas the command
    // above returns Bytes and gets a raw answer.
    table->add("browser_fetch_bytes", ipc::ExecMode::Async,
               [](ipc::Call&) -> ipc::CommandResult { return Json(framework::Bytes{1, 2}); });
    table->add("local_query", ipc::ExecMode::Sync,
               [](ipc::Call&) -> ipc::CommandResult { throw std::runtime_error("disk on fire"); });
    table->add("start_agent", ipc::ExecMode::Async,
               [](ipc::Call&) -> ipc::CommandResult { throw std::runtime_error("no agent"); });
    // The byte 0xff is not valid UTF-8. Json accepts it in a string, and the failure comes only
    // when the result is written out.
    table->add("get_config", ipc::ExecMode::Sync,
               [](ipc::Call&) -> ipc::CommandResult { return Json(std::string("\xff")); });
    table->add("local_folder_list", ipc::ExecMode::Sync, [](ipc::Call&) -> ipc::CommandResult {
      return base::Err(ipc::invoke_error_from_string("cannot open caf\xe9.txt"));
    });
    table->add("local_tag_list", ipc::ExecMode::Sync, [](ipc::Call&) -> ipc::CommandResult {
      return base::Err(ipc::invoke_error_of_kind("io", {{"message", "bad \xff\xfe name"}}));
    });
    table->add_deferred("mcp_start", ipc::ExecMode::Async, [](ipc::Call& call, framework::InvokeResolver r) {
      auto channel = call.channel_arg("onCall");
      if (!channel.ok()) return std::move(r).reject(channel.error().dump());
      // Answering uses up the resolver. The answer goes out before the channel message, so the
      // message is sent when the call is already settled.
      std::move(r).resolve_json(Json("started"));
      channel->send(Json{{"kind", "call"}});
    });
    table->add_deferred("mcp_stop", ipc::ExecMode::Sync, [](ipc::Call&, framework::InvokeResolver r) {
      auto kept = std::move(r);  // taken, then dropped unanswered on the throw
      throw std::runtime_error("late failure");
    });
    dispatcher_ = std::make_unique<ipc::Dispatcher>(app_, table);
    view_ = std::make_shared<framework::FakeWebview>();
  }

  // Sends one command through the handler and returns its sink at once, without waiting.
  // `handled`, if given, receives whether the dispatcher took the name.
  std::shared_ptr<WaitingSink> call(const char* command, Json body, bool* handled = nullptr) {
    framework::InvokeMessage m;
    m.webview = view_;
    m.command = command;
    m.body = std::move(body);
    auto sink = std::make_shared<WaitingSink>();
    bool h = dispatcher_->app_invoke_handler(std::move(m), framework::InvokeResolver(sink));
    if (handled) *handled = h;
    return sink;
  }

  void open_gate() {
    // The flag changes under the mutex that the waiting command holds while testing it, so the
    // wake-up cannot be missed.
    std::lock_guard lock(gate_mutex_);
    open_ = true;
    gate_.notify_all();
  }

  framework::AppHandle app_;
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
  std::shared_ptr<framework::FakeWebview> view_;
  std::mutex gate_mutex_;
  std::condition_variable gate_;
  bool open_ = false;
};

TEST_F(DispatcherTest, SynchronousCommandsAnswerBeforeReturning) {
  auto sink = call("store_kv_get", {{"key", "k"}});
  // Counted without waiting: the answer must already be there when the handler returns, and the
  // thread check shows that it was given on the caller's thread.
  ASSERT_EQ(sink->count(), 1u);
  EXPECT_EQ(sink->wait()[0].text, R"({"key":"k"})");
  EXPECT_EQ(sink->wait()[0].thread, std::this_thread::get_id());
  // This command reads no arguments, so an array body does no harm, and its empty Json is written
  // as "null".
  EXPECT_EQ(call("local_db_list", Json::array({1}))->wait()[0].text, "null");
}

TEST_F(DispatcherTest, UnknownNamesAreLeftToTheTransport) {
  bool handled = true;
  // Differs from the registered "local_query" only in its capital L. The handler must return false
  // and leave the sink untouched, while invoke(), used below, rejects an unknown name itself.
  auto sink = call("Local_query", Json::object(), &handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(sink->count(), 0u);

  framework::InvokeMessage m;
  m.command = "no_such_command";
  auto rejected = std::make_shared<WaitingSink>();
  dispatcher_->invoke(std::move(m), framework::InvokeResolver(rejected));
  EXPECT_EQ(rejected->wait()[0].text, R"("Command no_such_command not found")");
}

TEST_F(DispatcherTest, AsynchronousArgumentErrorArrivesAfterTheHandlerReturned) {
  bool handled = false;
  auto sink = call("secret_get", Json::object(), &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(sink->count(), 0u);  // the task has not read anything yet
  open_gate();
  auto answers = sink->wait();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].kind, "reject");
  EXPECT_EQ(answers[0].text,
            R"("invalid args `key` for command `secret_get`: command secret_get missing required key key")");
  // The error must come from another thread, which shows that the arguments were read in the task
  // and not in the handler.
  EXPECT_NE(answers[0].thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, RawAndByteArrayResults) {
  auto raw = call("local_media_get_bytes", Json::object())->wait();
  EXPECT_EQ(raw[0].kind, "raw");
  // The length is given because the literal would otherwise end at its zero byte, after "ab".
  EXPECT_EQ(raw[0].text, std::string("ab\0c", 4));
  auto list = call("browser_fetch_bytes", Json::object())->wait();
  EXPECT_EQ(list[0].kind, "resolve");
  EXPECT_EQ(list[0].text, "[1,2]");
}

// Covers a throw in a sync, an async and a deferred body. For the deferred one only the kind of
// answer is checked, not its text.
TEST_F(DispatcherTest, ThrowingBodiesStillAnswerOnce) {
  auto sync = call("local_query", Json::object());
  EXPECT_EQ(sync->wait()[0].text, R"("command local_query failed: disk on fire")");
  auto async = call("start_agent", Json::object());
  EXPECT_EQ(async->wait()[0].text, R"("command start_agent failed: no agent")");
  auto deferred = call("mcp_stop", Json::object());
  EXPECT_EQ(deferred->wait()[0].kind, "reject");
  // Every task has ended once the runtime has stopped: a second answer would be in.
  app_.shutdown();
  EXPECT_EQ(sync->count(), 1u);
  EXPECT_EQ(async->count(), 1u);
  EXPECT_EQ(deferred->count(), 1u);
}

TEST_F(DispatcherTest, ResultThatIsNotValidJsonIsRejectedWithTheWritersText) {
  auto answers = call("get_config", Json::object())->wait();
  EXPECT_EQ(answers[0].kind, "reject");
  // The text comes from the JSON writer, so only the mention of UTF-8 is checked.
  EXPECT_NE(answers[0].text.find("UTF-8"), std::string::npos) << answers[0].text;
}

TEST_F(DispatcherTest, ErrorTextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  auto plain = call("local_folder_list", Json::object())->wait();
  EXPECT_EQ(plain[0].kind, "reject");
  // Each bad byte becomes one replacement character: \xe9 gives one here, and \xff\xfe gives two
  // in the next answer. Unlike an invalid result, an invalid error text keeps its readable part.
  EXPECT_EQ(plain[0].text, "\"cannot open caf\uFFFD.txt\"");
  auto store = call("local_tag_list", Json::object())->wait();
  EXPECT_EQ(store[0].text, "{\"kind\":\"io\",\"message\":\"bad \uFFFD\uFFFD name\"}");
}

TEST_F(DispatcherTest, ChannelsOutliveTheCall) {
  auto sink = call("mcp_start", {{"onCall", "__CHANNEL__:9"}});
  EXPECT_EQ(sink->wait()[0].text, R"("started")");
  // The command sends on the channel after it has resolved, so having the answer does not mean the
  // message has arrived; the test has to wait for it separately.
  EXPECT_TRUE(view_->wait_for([](const auto& d) { return !d.empty(); }));
  EXPECT_EQ(view_->channel_messages(9), std::vector<std::string>{R"({"kind":"call"})"});
}

}  // namespace
