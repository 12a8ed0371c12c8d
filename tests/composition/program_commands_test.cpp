// The program's own command table, as the desktop program and vantrelo-invoke build it:
// every name once, and commands otherwise tested only as functions called through the
// dispatcher, with the arguments and answers the interface sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "composition/composition.h"
#include "base/text/base64.h"
#include "commands/ocr/png_bytes.h"
#include "framework/core/app_handle.h"
#include "framework/support/fake_webview.h"
#include "framework/core/invoke.h"
#include "ipc/dispatcher.h"
#include "support/remove_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Far beyond what one call takes on a loaded machine under the sanitizers.
constexpr auto kAnswerLimit = std::chrono::seconds(120);

// One reply in a form a test can check. Success and failure both leave their JSON in text, so a
// failed assertion can print it; bytes is filled only when a command resolves with raw bytes
// instead of JSON.
struct Answer {
  bool resolved = false;
  std::string text;  // the result's JSON, or the error's
  framework::Bytes bytes;
};

// Turns the reply callbacks into a call that blocks. Both resolve and reject end in put, which
// stores the answer under the mutex and wakes wait, so the reply may come from another thread or
// arrive before wait is even entered.
class AnswerSink : public framework::ReplySink {
 public:
  void resolve(framework::InvokeResponseBody body) override {
    Answer a;
    a.resolved = true;
    // The body holds one alternative at a time, so at most one of these two lines fills its field;
    // for a body that is neither, both stay empty and only resolved tells the outcome.
    if (auto* json = std::get_if<framework::InvokeResponseBody::Json>(&body.value)) a.text = json->text;
    if (auto* bytes = std::get_if<framework::Bytes>(&body.value)) a.bytes = std::move(*bytes);
    put(std::move(a));
  }
  void reject(std::string error_json) override { put(Answer{false, std::move(error_json), {}}); }
  // Returns an empty optional when the limit passes without a reply. The predicate is tested
  // before sleeping as well, so an answer stored earlier returns at once and a spurious wake-up
  // goes back to sleep.
  std::optional<Answer> wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kAnswerLimit, [&] { return answer_.has_value(); });
    return answer_;
  }

 private:
  void put(Answer a) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(a);
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Answer> answer_;
};

// The program's shared states and command table over data folders of the test's own.
class ProgramCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side in separate folders. Ids are
    // reused, so whatever an earlier run left under the same name is removed before the folders
    // are made.
    home_ = fs::temp_directory_path() / ("vantrelo-app-test-" + std::to_string(::getpid()));
    test_support::remove_folder(home_);
    fs::create_directories(home_ / "data");
    fs::create_directories(home_ / "config");
    ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    // Secrets stay in memory, away from any keyring of the machine.
    ::setenv("VANTRELO_CREDENTIAL_STORE", "memory", 1);
    // Comes after the environment is set, so that the folders resolved are those under home_ and
    // not the user's own.
    auto dirs = platform::paths::resolve_app_dirs();
    // A fatal failure here leaves SetUp before dirs is dereferenced. GoogleTest then skips the
    // test body but still runs TearDown.
    ASSERT_TRUE(dirs.ok()) << dirs.error();
    auto registered = composition::register_shared_states(app_, *dirs);
    ASSERT_TRUE(registered.ok()) << registered.error();
    // The states are registered before the view is added and the dispatcher is built, so no
    // command can be invoked without them.
    app_.add_webview(view_);
    dispatcher_ = std::make_unique<ipc::Dispatcher>(app_, composition::build_command_table());
  }
  void TearDown() override {
    // Sessions end and the app shuts down before the folder goes, so nothing they still write
    // meets a missing folder.
    composition::end_sessions(app_);
    app_.shutdown();
    test_support::remove_folder(home_);
  }

  Answer call(const std::string& command, framework::InvokeBody body, framework::Headers headers = {}) {
    framework::InvokeMessage message;
    message.webview = view_;
    message.command = command;
    message.body = std::move(body);
    message.headers = std::move(headers);
    auto sink = std::make_shared<AnswerSink>();
    dispatcher_->invoke(std::move(message), framework::InvokeResolver(sink));
    auto answer = sink->wait();
    if (!answer) ADD_FAILURE() << command << " did not answer";
    return answer.value_or(Answer{false, "no answer", {}});
  }

  fs::path home_;
  framework::AppHandle app_;
  std::shared_ptr<framework::FakeWebview> view_ = std::make_shared<framework::FakeWebview>();
  // Declared last and so destroyed first, while the app_ it was built on still exists.
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
};

TEST(ProgramCommandTable, HoldsEveryCommandOnce) {
  // A second registration of a name ends the program, so building the table is the
  // check of uniqueness; the count shows that no module's commands went missing.
  const auto names = composition::build_command_table()->names();
  // An exact count: adding or removing a command means changing this number as well.
  EXPECT_EQ(names.size(), 91u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const char* name : {"browser_detect", "local_ocr_image", "local_ocr_probe", "skill_files_delete_all"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// Asks twice, once with a PATH of one folder that holds a runnable chromium and once with a folder
// that was never created. Both answers are collected and PATH is put back before anything is
// checked.
TEST_F(ProgramCommands, BrowserDetectSearchesThePath) {
  const fs::path bin = home_ / "bin";
  fs::create_directories(bin);
  { std::ofstream(bin / "chromium") << "#!/bin/sh\n"; }
  // The stream creates an ordinary file; owner_all adds the execute permission that makes it count
  // as a program.
  fs::permissions(bin / "chromium", fs::perms::owner_all);
  // Copied into a string because the setenv calls below may invalidate what getenv points to. A
  // PATH that was not set comes back set but empty.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", bin.c_str(), 1);
  const Answer found = call("browser_detect", Json::object());
  ::setenv("PATH", (home_ / "none").c_str(), 1);
  const Answer none = call("browser_detect", Json::object());
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(found.resolved);
  // The whole text is compared, so the order of the keys matters too. The path is pasted in
  // unescaped, which holds while the temporary folder's name needs no JSON escapes.
  EXPECT_EQ(found.text, R"({"found":true,"kind":"chromium","path":")" + (bin / "chromium").string() + "\"}");
  EXPECT_TRUE(none.resolved);
  EXPECT_EQ(none.text, R"({"found":false,"kind":null,"path":null})");
}

TEST_F(ProgramCommands, OcrProbeNamesTheEngineAndItsLanguages) {
  const Answer probe = call("local_ocr_probe", Json::object());
  ASSERT_TRUE(probe.resolved) << probe.text;
  const auto json = Json::parse(probe.text);
  EXPECT_EQ(json["engine"], "tesseract");
  ASSERT_TRUE(json["languages"].is_array());
  EXPECT_NE(std::find(json["languages"].begin(), json["languages"].end(), "en"), json["languages"].end());
  EXPECT_TRUE(json["maxDimension"].is_number_integer());
}

TEST_F(ProgramCommands, OcrImageReadsItsArgumentsAndRecognises) {
  const std::string image = base::encode_base64(testing_ocr::text_lines_png({"wireless charging coil"}, 1200, 200));
  // In these initialisers a list of name and value pairs becomes an object, while the one-element
  // list {"en-US"} becomes the array ["en-US"]. Width and height repeat the size the picture was
  // drawn with.
  const Answer read = call("local_ocr_image", Json{{"imageBase64", image}, {"languages", {"en-US"}},
                                                   {"width", 1200}, {"height", 200}});
  ASSERT_TRUE(read.resolved) << read.text;
  const auto json = Json::parse(read.text);
  EXPECT_EQ(json["engine"], "tesseract");
  EXPECT_EQ(json["language"], "en-US");
  // Fatal, because the checks below index the first line.
  ASSERT_EQ(json["lines"].size(), 1u) << read.text;
  EXPECT_EQ(json["lines"][0]["text"], "wireless charging coil");
  EXPECT_EQ(json["lines"][0]["words"].size(), 3u);

  // Arguments of the wrong kind are refused before anything is recognised.
  const Answer no_image = call("local_ocr_image", Json{{"languages", {"en-US"}}, {"width", 1}, {"height", 1}});
  EXPECT_FALSE(no_image.resolved);
  // The refusal has to name the argument at fault, here one that is absent and below one of the
  // wrong type.
  EXPECT_NE(no_image.text.find("imageBase64"), std::string::npos) << no_image.text;
  const Answer text_width = call("local_ocr_image", Json{{"imageBase64", image}, {"languages", {"en-US"}},
                                                         {"width", "wide"}, {"height", 200}});
  EXPECT_FALSE(text_width.resolved);
  EXPECT_NE(text_width.text.find("width"), std::string::npos) << text_width.text;
  // Here the argument has the right type but "*" is outside the base64 alphabet, so the refusal
  // comes from decoding its content.
  const Answer not_base64 = call("local_ocr_image", Json{{"imageBase64", "***"}, {"languages", {"en-US"}},
                                                         {"width", 1}, {"height", 1}});
  EXPECT_FALSE(not_base64.resolved) << not_base64.text;
}

TEST_F(ProgramCommands, SkillFilesDeleteAllRemovesOneSkillOnly) {
  // Stores one file the way the interface does: the content is the raw body, and the skill and
  // path travel as headers because such a body has no named fields.
  auto put = [&](const std::string& skill, const std::string& path, const std::string& content) {
    framework::Headers headers;
    headers.set("skill", skill);
    headers.set("path", path);
    return call("skill_file_put", framework::Bytes(content.begin(), content.end()), std::move(headers));
  };
  ASSERT_TRUE(put("writer", "SKILL.md", "# Writer").resolved);
  // A file in a subfolder, so the deletion has to reach below the skill's top level.
  ASSERT_TRUE(put("writer", "refs/style.md", "style").resolved);
  ASSERT_TRUE(put("reader", "SKILL.md", "# Reader").resolved);

  const Answer deleted = call("skill_files_delete_all", Json{{"skill", "writer"}});
  EXPECT_TRUE(deleted.resolved) << deleted.text;
  EXPECT_EQ(deleted.text, "null");
  // Keys read as skill, slash, path. Only the reader's file is left, so both of the writer's are
  // gone.
  EXPECT_EQ(call("skill_file_keys", Json::object()).text, R"(["reader/SKILL.md"])");
  // A skill without files, and one whose name would leave the skills folder.
  EXPECT_TRUE(call("skill_files_delete_all", Json{{"skill", "never"}}).resolved);
  const Answer outside = call("skill_files_delete_all", Json{{"skill", ".."}});
  EXPECT_FALSE(outside.resolved) << outside.text;
  const Answer missing = call("skill_files_delete_all", Json::object());
  EXPECT_FALSE(missing.resolved);
  EXPECT_NE(missing.text.find("skill"), std::string::npos) << missing.text;
  // Asked again after the three further calls, to show that neither the unknown skill nor the
  // refused names touched the reader's file.
  EXPECT_EQ(call("skill_file_keys", Json::object()).text, R"(["reader/SKILL.md"])");
}

}  // namespace
