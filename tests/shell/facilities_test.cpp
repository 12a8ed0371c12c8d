// The facilities through the router, without a window: every granted command has a
// handler; paths, OS facts, accelerators, images and HTTP behave as the page expects.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

#include "framework/core/app_handle.h"
#include "framework/support/fake_webview.h"
#include "framework/core/permissions.h"
#include "shell/commands/current_deep_link.h"
#include "shell/commands/shell_commands.h"
#include "shell/facilities/facilities.h"
#include "shell/facilities/menu_model.h"
#include "shell/facilities/os_facility.h"
#include "shell/facilities/path_facility.h"
#include "shell/loopback_http_server.h"

namespace {

using Json = nlohmann::ordered_json;

// A default Answer has ok false and empty text. That is also what a call returns when no reply
// comes in time, so a failed check that prints no text points to a timeout, not a refusal.
struct Answer {
  bool ok = false;
  std::string text;  // JSON text, or the raw bytes
};

// A reply slot for one call. Both outcomes go through done(), and the mutex and condition variable
// let the reply come from another thread than the one in wait(). The sink is held by shared_ptr,
// so a late reply still has somewhere to go after wait() has given up.
class Sink : public framework::ReplySink {
 public:
  void resolve(framework::InvokeResponseBody body) override {
    std::string text;
    // Commands answer either with raw bytes or with JSON text, and both end up in the same string.
    // A test must know which to expect: a JSON string keeps its quotes, while pixel data from the
    // image commands is compared byte for byte.
    if (auto* raw = std::get_if<framework::Bytes>(&body.value)) {
      text.assign(raw->begin(), raw->end());
    } else {
      text = std::get<framework::InvokeResponseBody::Json>(body.value).text;
    }
    done({true, std::move(text)});
  }
  void reject(std::string e) override { done({false, std::move(e)}); }
  Answer wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers a reply that came before the wait began, as well as spurious wakeups.
    // The result of wait_for is not looked at: on timeout the untouched default answer is
    // returned.
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return answered_; });
    return answer_;
  }

 private:
  void done(Answer a) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(a);
    answered_ = true;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  Answer answer_;
  bool answered_ = false;
};

// Each test gets its own app and router from SetUp. router_ is built on *app_ and declared after
// it, so it is destroyed first; keep the two in that order.
class Facilities : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  // Builds the app, its states, the router and the handlers. A test that needs other HTTP settings
  // calls this again before its first command, which replaces the app and router that SetUp made.
  // opened_ is not cleared by it.
  void start(shell::facilities::HttpSettings http) {
    app_ = std::make_unique<framework::AppHandle>();
    shell::register_states(*app_);
    router_ = std::make_unique<framework::FacilityRouter>(*app_);
    // The two folders are made-up paths that let the path test expect fixed results: appLocalData
    // resolves under the first and appConfig to the second.
    shell::facilities::FacilitySettings settings{{"/data/local", "/data/roaming"}, std::move(http), {}};
    // Records the link instead of starting a program, so opened_ lists just what got past the
    // opener's scope check.
    settings.opener.open_uri = [this](const std::string& uri) -> base::Result<void, std::string> {
      opened_.push_back(uri);
      return base::Ok();
    };
    // This hook reports success whatever it is given, so a reveal that fails in a test was turned
    // down before it got here.
    settings.opener.show_item = [](const std::string&) -> base::Result<void, std::string> { return base::Ok(); };
    shell::facilities::register_facilities(*app_, *router_, std::move(settings));
  }
  // Sends one command and blocks until it is answered. Every call makes a new FakeWebview, so a
  // rid returned by one call is used by the next from a different webview. A test that has to
  // inspect the webview afterwards builds its message by hand, as the event test does.
  Answer call(const std::string& command, Json args = Json::object()) {
    auto sink = std::make_shared<Sink>();
    framework::InvokeMessage m;
    m.webview = std::make_shared<framework::FakeWebview>();
    m.command = command;
    m.local = true;
    m.body = std::move(args);
    router_->invoke(std::move(m), framework::InvokeResolver(sink));
    return sink->wait();
  }
  std::unique_ptr<framework::AppHandle> app_;
  std::unique_ptr<framework::FacilityRouter> router_;
  std::vector<std::string> opened_;
};

TEST_F(Facilities, EveryGrantedCommandRoutesToAHandler) {
  std::size_t routed = 0;
  for (const auto& c : framework::granted_commands()) {
    EXPECT_TRUE(router_->has(c.name)) << c.name;
    // The bool adds 0 or 1. The loop alone would pass on an empty or shortened table; the total
    // below catches that, and it has to be changed whenever a granted command is added or removed.
    routed += router_->has(c.name);
  }
  EXPECT_EQ(routed, 119u);
  EXPECT_FALSE(router_->has("plugin:window|set_title"));
}

TEST_F(Facilities, DeepLinkAnswersTheRecordedLink) {
  // With no link recorded the answer is null, not an empty array; a single link still comes as an
  // array of one.
  EXPECT_EQ(call("plugin:deep-link|get_current").text, "null");
  app_->state<shell::CurrentDeepLink>().set("vantrelo://auth/callback?code=1");
  EXPECT_EQ(call("plugin:deep-link|get_current").text, R"(["vantrelo://auth/callback?code=1"])");
}

TEST_F(Facilities, PathOperations) {
  struct Case {
    const char* command;
    Json args;
    const char* expected;
  };
  // Expected values are JSON text, hence the inner quotes. In "/a/./b/../../../c//d/" the first
  // two ".." remove b and a, the third stays at the root, and c and d remain: "/c/d". In the
  // relative "../a/../.." there is nothing left for the last ".." to remove, so it is kept. join
  // simply strings its parts together before normalizing, while resolve starts afresh at the
  // absolute "/c".
  const Case cases[] = {
      {"plugin:path|basename", {{"path", "/a/b/c.tar.gz"}}, R"("c.tar.gz")"},
      {"plugin:path|basename", {{"path", "/a/b/"}}, R"("b")"},
      {"plugin:path|basename", {{"path", "/"}}, R"("")"},
      {"plugin:path|dirname", {{"path", "/a/b/c"}}, R"("/a/b")"},
      {"plugin:path|dirname", {{"path", "/a"}}, R"("/")"},
      {"plugin:path|dirname", {{"path", "c"}}, R"(".")"},
      {"plugin:path|extname", {{"path", "/a/c.tar.gz"}}, R"("gz")"},
      {"plugin:path|extname", {{"path", "/a/.profile"}}, R"("")"},
      {"plugin:path|is_absolute", {{"path", "/x"}}, "true"},
      {"plugin:path|is_absolute", {{"path", "x/y"}}, "false"},
      {"plugin:path|normalize", {{"path", "/a/./b/../../../c//d/"}}, R"("/c/d")"},
      {"plugin:path|normalize", {{"path", "../a/../.."}}, R"("../..")"},
      {"plugin:path|normalize", {{"path", ""}}, R"(".")"},
      {"plugin:path|join", {{"paths", Json::array({"/a", "b/", "../c", ""})}}, R"("/a/c")"},
      {"plugin:path|resolve", {{"paths", Json::array({"/a", "b", "/c", "d"})}}, R"("/c/d")"},
      {"plugin:path|resolve_directory", {{"directory", "appLocalData"}, {"path", "logs/x"}}, R"("/data/local/logs/x")"},
      {"plugin:path|resolve_directory", {{"directory", "appConfig"}}, R"("/data/roaming")"},
  };
  for (const auto& c : cases) {
    auto a = call(c.command, c.args);
    EXPECT_TRUE(a.ok) << c.command << " " << c.args.dump() << ": " << a.text;
    EXPECT_EQ(a.text, c.expected) << c.command << " " << c.args.dump();
  }
  // An unknown directory name and an argument of the wrong type must both come back as a
  // rejection.
  EXPECT_FALSE(call("plugin:path|resolve_directory", {{"directory", "nowhere"}}).ok);
  EXPECT_FALSE(call("plugin:path|basename", {{"path", 3}}).ok);
}

TEST_F(Facilities, OsFacts) {
  EXPECT_EQ(call("plugin:os|platform").text, R"("linux")");
  EXPECT_EQ(call("plugin:os|os_type").text, R"("linux")");
  EXPECT_EQ(call("plugin:os|family").text, R"("unix")");
  EXPECT_EQ(call("plugin:os|exe_extension").text, R"("")");
  // The host name differs between machines, so only success is checked.
  EXPECT_TRUE(call("plugin:os|hostname").ok);
  EXPECT_NE(call("plugin:os|version").text, R"("")");
  // The encoding after "." and the modifier after "@" are dropped and "_" becomes "-". "C" and
  // "POSIX" name no language, so they give no locale at all.
  EXPECT_EQ(shell::facilities::bcp47_locale("en_US.UTF-8"), "en-US");
  EXPECT_EQ(shell::facilities::bcp47_locale("de_DE@euro"), "de-DE");
  EXPECT_EQ(shell::facilities::bcp47_locale("C.UTF-8"), std::nullopt);
  EXPECT_EQ(shell::facilities::bcp47_locale("POSIX"), std::nullopt);
}

TEST(MenuAccelerators, TranslateToTheGtkForm) {
  // Single letters become lower case, while key names such as Enter and Esc turn into GTK's own.
  // In "Ctrl++" the first plus separates and the second is the key.
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+Q", "<Control>q"},  {"Ctrl+Shift+S", "<Control><Shift>s"},
      {"Alt+F4", "<Alt>F4"},          {"Super+Enter", "<Super>Return"},
      {"Ctrl++", "<Control>plus"},    {"Esc", "Escape"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(shell::facilities::gtk_accelerator(in), out) << in;
  // In turn: an unknown modifier, a modifier without a key, an unknown key and an empty string.
  // Each gives nullopt, not a partial accelerator.
  for (const char* bad : {"Hyper+Q", "Ctrl+", "Ctrl+NoSuchKey", ""}) {
    EXPECT_EQ(shell::facilities::gtk_accelerator(bad), std::nullopt) << bad;
  }
}

// A PNG with the given header size and no usable pixels: enough for the header check.
std::string png_with_size(std::uint32_t width, std::uint32_t height) {
  // The chunk type goes into this string because a PNG checksum covers type and data, but not the
  // length that precedes them.
  std::string ihdr = "IHDR";
  for (std::uint32_t v : {width, height}) {
    // Writes the number with its highest byte first: 100000 is 0x000186A0 and becomes 00 01 86 A0.
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<char>((v >> s) & 255));
  }
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), ihdr.size()));
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // The length 0x0d is 13: two sizes of 4 bytes and the 5 bytes after them, without the type. The
  // explicit string lengths here are needed because a plain literal would end at its first zero
  // byte.
  png += std::string("\x00\x00\x00\x0d", 4) + ihdr;
  for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<char>((crc >> s) & 255));
  // The header is reported once the first image data chunk begins.
  return png + std::string("\x00\x00\x00\x10IDAT", 8) + std::string(20, '\0');
}

Json bytes_json(const std::string& s) {
  Json out = Json::array();
  // Going through unsigned char keeps bytes above 127 positive: 0x89 is stored as 137, where a
  // signed char would give -119.
  for (unsigned char c : s) out.push_back(c);
  return out;
}

TEST_F(Facilities, ImagesFromPixelsAndTheSizeCapReadFromTheHeader) {
  auto made = call("plugin:image|new", {{"rgba", bytes_json(std::string(2 * 3 * 4, '\x7f'))}, {"width", 2}, {"height", 3}});
  ASSERT_TRUE(made.ok) << made.text;
  auto rid = Json::parse(made.text);
  EXPECT_EQ(call("plugin:image|size", {{"rid", rid}}).text, R"({"width":2,"height":3})");
  EXPECT_EQ(call("plugin:image|rgba", {{"rid", rid}}).text, std::string(24, '\x7f'));
  // Three bytes are sent where 2 x 3 pixels of 4 bytes need 24, so the size mismatch must be
  // rejected.
  EXPECT_FALSE(call("plugin:image|new", {{"rgba", bytes_json("abc")}, {"width", 2}, {"height", 3}}).ok);
  // Pixels sent as a long byte list arrive as their bytes.
  const std::string pixels(64 * 64 * 4, '\x20');
  auto from_binary = call("plugin:image|new", {{"rgba", Json::binary(std::vector<std::uint8_t>(pixels.begin(), pixels.end()))},
                                               {"width", 64},
                                               {"height", 64}});
  ASSERT_TRUE(from_binary.ok) << from_binary.text;
  EXPECT_EQ(call("plugin:image|rgba", {{"rid", Json::parse(from_binary.text)}}).text, pixels);

  // 100,000 x 100,000 in the header: refused before any pixel is decoded.
  auto huge = call("plugin:image|from_bytes", {{"bytes", bytes_json(png_with_size(100000, 100000))}});
  EXPECT_FALSE(huge.ok);
  // The text is checked too, since this PNG has no usable pixels and a plain decoding error would
  // also make the call fail.
  EXPECT_NE(huge.text.find("larger than the limit"), std::string::npos) << huge.text;
  EXPECT_FALSE(call("plugin:image|from_bytes", {{"bytes", bytes_json("not an image")}}).ok);

  // Closing releases the rid: afterwards neither the image command nor a second close accepts it.
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", rid}}).ok);
  EXPECT_FALSE(call("plugin:image|size", {{"rid", rid}}).ok);
  EXPECT_FALSE(call("plugin:resources|close", {{"rid", rid}}).ok);
}

TEST_F(Facilities, OpenerOpensWithinItsScope) {
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "mailto:someone@example.com"}}).ok);
  auto file = call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_FALSE(file.ok);
  // Errors arrive as JSON text, so the refusal constant is dumped as a JSON string to get the same
  // quotes.
  EXPECT_EQ(file.text, Json(std::string(framework::kFacilityRefused)).dump());
  EXPECT_EQ(opened_, std::vector<std::string>{"mailto:someone@example.com"});
}

TEST_F(Facilities, RevealItemIsHeldToTheOpenersScope) {
  // Its scope opens mail, telephone and web links only: no file is shown, and no
  // folder is opened in its place.
  const std::string existing = std::filesystem::temp_directory_path().string();
  // An existing folder, a relative path and a missing argument all get the same refusal, so the
  // answer does not reveal whether a path exists.
  for (const Json& args : {Json{{"path", existing}}, Json{{"path", "relative/x"}}, Json::object()}) {
    auto shown = call("plugin:opener|reveal_item_in_dir", args);
    EXPECT_FALSE(shown.ok) << args.dump();
    EXPECT_EQ(shown.text, Json(std::string(framework::kFacilityRefused)).dump()) << args.dump();
  }
  EXPECT_TRUE(opened_.empty());
}

TEST_F(Facilities, EventsReachNativeListenersAndPageChannels) {
  std::vector<std::string> native;
  app_->listen("page://hello", [&](std::string_view, const Json& payload) { native.push_back(payload.dump()); });
  auto webview = std::make_shared<framework::FakeWebview>();
  auto sink = std::make_shared<Sink>();
  framework::InvokeMessage m;
  m.webview = webview;
  m.command = "plugin:event|listen";
  m.local = true;
  // The handler string names channel 7, the one read back from this webview below.
  m.body = Json{{"event", "page://hello"}, {"handler", "__CHANNEL__:7"}};
  router_->invoke(std::move(m), framework::InvokeResolver(sink));
  auto id = sink->wait();
  ASSERT_TRUE(id.ok) << id.text;

  EXPECT_TRUE(call("plugin:event|emit", {{"event", "page://hello"}, {"payload", {{"n", 1}}}}).ok);
  // Native listeners get the bare payload; the page channel gets it wrapped together with the
  // event name. The emit comes from another webview than the one listening.
  EXPECT_EQ(native, std::vector<std::string>{R"({"n":1})"});
  EXPECT_EQ(webview->channel_messages(7), std::vector<std::string>{R"({"event":"page://hello","payload":{"n":1}})"});
  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "page://hello"}, {"eventId", Json::parse(id.text)}}).ok);
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "page://hello"}, {"payload", 2}}).ok);
  // Still one message: the second emit came after unlisten and did not reach the channel.
  EXPECT_EQ(webview->channel_messages(7).size(), 1u);
  EXPECT_FALSE(call("plugin:event|emit", {{"event", "bad name!"}}).ok);
}

TEST_F(Facilities, HttpFollowsRedirectsOnlyWithinTheScopeAndCapsTheBody) {
  shell_test::LoopbackHttpServer server([](const std::string& line) {
    if (line.starts_with("GET /away")) return shell_test::http_response(302, "", "Location: http://example.com/\r\n");
    if (line.starts_with("GET /home")) return shell_test::http_response(302, "", "Location: /final\r\n");
    if (line.starts_with("GET /big")) return shell_test::http_response(200, std::string(100, 'x'));
    return shell_test::http_response(200, "done");
  });
  shell::facilities::HttpSettings http;
  // The cap lies between the 4 bytes of "done" and the 100 bytes of /big, so only the latter
  // exceeds it.
  http.max_response_bytes = 64;
  start(http);
  // A request takes two steps: fetch checks it and returns a rid, and fetch_send performs it and
  // follows redirects. Hence fetch must succeed even for /away and /big, whose failures show up in
  // the second step.
  auto fetch = [&](const std::string& path) {
    auto made = call("plugin:http|fetch", {{"method", "GET"}, {"url", "http://localhost:" + std::to_string(server.port()) + path}});
    EXPECT_TRUE(made.ok) << made.text;
    return call("plugin:http|fetch_send", {{"rid", Json::parse(made.text)}});
  };
  auto home = fetch("/home");
  ASSERT_TRUE(home.ok) << home.text;
  auto response = Json::parse(home.text);
  EXPECT_EQ(response["status"], 200);
  EXPECT_NE(response["url"].get<std::string>().find("/final"), std::string::npos);
  EXPECT_EQ(call("plugin:http|fetch_read_body", {{"rid", response["rid"]}}).text, "done");
  EXPECT_FALSE(call("plugin:http|fetch_read_body", {{"rid", response["rid"]}}).ok);  // read once

  const int before = server.requests();
  auto away = fetch("/away");
  EXPECT_FALSE(away.ok);
  EXPECT_EQ(away.text, Json(std::string(framework::kFacilityRefused)).dump());
  EXPECT_EQ(server.requests(), before + 1);  // the redirect was not followed

  auto big = fetch("/big");
  EXPECT_FALSE(big.ok);
  EXPECT_NE(big.text.find("larger than the limit"), std::string::npos) << big.text;

  // Another host over plain HTTP: refused before any request is made.
  auto other = call("plugin:http|fetch", {{"url", "http://10.255.255.1:" + std::to_string(server.port()) + "/"}});
  EXPECT_FALSE(other.ok);
  // The line break inside the header value would start a second header line, "B: c", so the
  // request is rejected when it is created.
  EXPECT_FALSE(call("plugin:http|fetch", {{"url", "http://localhost/"}, {"headers", Json::array({Json::array({"X", "a\r\nB: c"})})}}).ok);
}

}  // namespace
