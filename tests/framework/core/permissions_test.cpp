// The permission table and the facility router: which calls are admitted from which
// window, which URLs the HTTP and opener scopes allow, and that a refused call runs
// nothing.
#include <atomic>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/core/app_handle.h"
#include "framework/core/facility_router.h"
#include "framework/support/fake_webview.h"
#include "framework/core/permissions.h"

namespace {

using framework::admitting_grant;
using framework::scope_allows;

TEST(PermissionTable, HoldsTheGrantedCommandsInOrderWithTheirGrants) {
  auto granted = framework::granted_commands();
  ASSERT_FALSE(granted.empty());
  // These names are looked up with the table's own name type; the transparent comparator allows
  // that without first building a std::string.
  const std::set<std::string, std::less<>> granted_twice{"plugin:window|current_monitor", "plugin:window|is_fullscreen",
                                            "plugin:window|is_maximized"};
  for (std::size_t i = 0; i < granted.size(); ++i) {
    if (i) {
      // Strictly rising names prove two things at once, that the table is sorted and that no
      // command is listed twice.
      EXPECT_LT(granted[i - 1].name, granted[i].name) << granted[i].name;
    }
    EXPECT_TRUE(framework::is_facility_command(granted[i].name)) << granted[i].name;
    for (const auto& g : granted[i].grants) {
      EXPECT_EQ(g.window_pattern, "main") << granted[i].name;
      EXPECT_EQ(g.context, framework::ExecutionContext::Local);
    }
    // One grant a command, but for those two permission sets both name.
    EXPECT_EQ(granted[i].grants.size(), granted_twice.count(granted[i].name) ? 2u : 1u) << granted[i].name;
    // What the table holds is what the lookup finds.
    EXPECT_EQ(framework::find_granted(granted[i].name), &granted[i]) << granted[i].name;
  }
  // Without this, a name missing from the table would go unnoticed, as the loop above checks two
  // grants only for names it meets.
  for (const auto& twice : granted_twice) EXPECT_NE(framework::find_granted(twice), nullptr) << twice;
  EXPECT_EQ(framework::find_granted("plugin:window|no_such_command"), nullptr);
  EXPECT_TRUE(framework::denied_commands().empty());

  // The five HTTP commands, each with its own scope, numbered in the order start,
  // cancel, send, read body, cancel body.
  const std::pair<const char*, std::uint64_t> http[] = {{"plugin:http|fetch", 1},
                                                         {"plugin:http|fetch_cancel", 2},
                                                         {"plugin:http|fetch_send", 3},
                                                         {"plugin:http|fetch_read_body", 4},
                                                         {"plugin:http|fetch_cancel_body", 5}};
  for (const auto& [name, scope] : http) {
    ASSERT_NE(framework::find_granted(name), nullptr) << name;
    // Reading the first grant relies on the loop above, which has shown that each command has at
    // least one.
    EXPECT_EQ(framework::find_granted(name)->grants[0].scope, scope) << name;
  }
  ASSERT_EQ(framework::command_scopes().size(), 5u);
  // The five scopes are expected to agree: three allow entries, the https pattern first, and no
  // deny entries.
  for (const auto& s : framework::command_scopes()) {
    ASSERT_EQ(s.scope.allow.size(), 3u);
    EXPECT_EQ(s.scope.allow[0].url, "https://**");
    EXPECT_TRUE(s.scope.deny.empty());
  }
  ASSERT_EQ(framework::facility_scopes().size(), 1u);
  EXPECT_EQ(framework::facility_scopes()[0].facility, "opener");
}

TEST(PermissionTable, AdmitsOnlyTheMainWindowWithLocalContent) {
  struct Case {
    const char* command;
    const char* window;
    bool local;
    bool admitted;
  };
  // The first case is admitted and the next four each change one thing about it, the window or the
  // origin. The label must match in full, so neither a longer name nor an empty one passes.
  // Command names are case-sensitive.
  const Case cases[] = {
      {"plugin:window|set_size", "main", true, true},
      {"plugin:window|set_size", "second", true, false},
      {"plugin:window|set_size", "main", false, false},
      {"plugin:window|set_size", "mainx", true, false},
      {"plugin:window|set_size", "", true, false},
      // Not in the table: refused from every window.
      {"plugin:window|set_title", "main", true, false},
      {"plugin:window|set_title", "second", true, false},
      {"plugin:Window|set_size", "main", true, false},
      {"get_config", "main", true, false},
  };
  for (const auto& c : cases) {
    // A null grant means refusal, so the test looks at whether there is one and not at which.
    EXPECT_EQ(admitting_grant(c.command, c.window, c.local) != nullptr, c.admitted)
        << c.command << " from " << c.window << (c.local ? " (local)" : "");
  }
  // In a pattern the star stands for a run of characters and the question mark for one. A pattern
  // without either must equal the whole label.
  EXPECT_TRUE(framework::label_matches("ma*", "main"));
  EXPECT_TRUE(framework::label_matches("m?in", "main"));
  EXPECT_FALSE(framework::label_matches("main", "main2"));
}

TEST(PermissionTable, HttpScopeAllowsHttpsAndTheLocalMachineOnly) {
  // Scope 1 belongs to the fetch command, as the numbering test above establishes.
  const framework::Scope& scope = *framework::find_command_scope(1);
  struct Case {
    const char* url;
    bool allowed;
  };
  // Over https the host is free; over plain http it must be localhost or the IPv4 loopback
  // address, on whatever port. Scheme and host ignore case. The host is judged after parsing:
  // localhost as a subdomain, as the user name before an @ or inside the query does not count. The
  // IPv6 loopback is refused, as is text that is no URL.
  const Case cases[] = {
      {"https://example.com/path?q=1", true},
      {"https://127.0.0.1:8443/", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"http://127.0.0.1/", true},
      {"http://127.0.0.1:9/x", true},
      {"http://localhost/", true},
      {"http://localhost:65535/a/b", true},
      {"http://LOCALHOST:80", true},
      {"http://example.com/", false},
      {"http://10.0.0.1:8080/", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost@example.com/", false},
      {"http://example.com/?localhost:1", false},
      {"http://[::1]/", false},
      {"ftp://localhost/", false},
      {"file:///etc/passwd", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope_allows(scope, c.url), c.allowed) << c.url;
}

TEST(PermissionTable, OpenerScopeAllowsMailTelephoneAndWebLinks) {
  const framework::Scope& scope = *framework::find_facility_scope("opener");
  struct Case {
    const char* url;
    bool allowed;
  };
  // Mail, telephone and both web schemes pass, and unlike the HTTP scope plain http may name
  // another host. Local files, scripts, network shares and the application's own scheme are
  // refused.
  const Case cases[] = {
      {"mailto:someone@example.com", true}, {"tel:+15550100", true},
      {"http://example.com/a/b", true},     {"https://example.com", true},
      {"file:///etc/passwd", false},        {"javascript:alert(1)", false},
      {"vantrelo://auth", false},           {"smb://host/share", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope_allows(scope, c.url), c.allowed) << c.url;
}

TEST(FacilityRouter, RefusedCallsRunNothing) {
  framework::AppHandle app;
  framework::FacilityRouter router(app);
  std::atomic<int> runs{0};
  // One handler serves three commands and counts its runs, so the counter shows whether a call got
  // as far as a handler.
  auto count = [&](framework::FacilityCall&) -> framework::FacilityResult {
    ++runs;
    return nlohmann::ordered_json("ran");
  };
  router.add_sync("plugin:window|set_size", count);
  router.add_sync("plugin:window|set_title", count);  // a handler, but no grant
  // The extra function tells the router which URL to hold against the command's scope. Without a
  // url argument it yields an empty string, which the scope test above shows is refused.
  router.add_sync("plugin:http|fetch", count, [](const nlohmann::ordered_json& args) -> std::optional<std::string> {
    return args.value("url", "");
  });

  // Starts as not ok and turns ok only through resolve, so a rejected call and one left unanswered
  // both read as false, the latter with empty text.
  struct Sink : framework::ReplySink {
    std::string text;
    bool ok = false;
    void resolve(framework::InvokeResponseBody body) override {
      ok = true;
      text = std::get<framework::InvokeResponseBody::Json>(body.value).text;
    }
    void reject(std::string e) override { text = std::move(e); }
  };
  // Each call gets its own sink and a view labelled with the window under test. The sink is read
  // as soon as invoke returns, which works because the handlers are registered as synchronous and
  // answer before that.
  auto call = [&](const char* command, const char* window, bool local, nlohmann::ordered_json args) {
    auto sink = std::make_shared<Sink>();
    framework::InvokeMessage m;
    m.webview = std::make_shared<framework::FakeWebview>(window, window);
    m.command = command;
    m.local = local;
    m.body = std::move(args);
    router.invoke(std::move(m), framework::InvokeResolver(sink));
    return std::make_pair(sink->ok, sink->text);
  };
  // The refusal arrives as JSON, so the expected text is dumped to carry the same quotes.
  const std::string refused = nlohmann::ordered_json(std::string(framework::kFacilityRefused)).dump();

  EXPECT_EQ(call("plugin:window|set_size", "main", true, {}), std::make_pair(true, std::string(R"("ran")")));
  EXPECT_EQ(runs, 1);
  // Wrong window, content that is not local, a missing grant, an unknown command and a URL out of
  // scope all get the same reply, so a caller learns nothing about the cause.
  EXPECT_EQ(call("plugin:window|set_size", "second", true, {}), std::make_pair(false, refused));
  EXPECT_EQ(call("plugin:window|set_size", "main", false, {}), std::make_pair(false, refused));
  EXPECT_EQ(call("plugin:window|set_title", "main", true, {}), std::make_pair(false, refused));
  EXPECT_EQ(call("plugin:window|no_such", "main", true, {}), std::make_pair(false, refused));
  EXPECT_EQ(call("plugin:http|fetch", "main", true, {{"url", "http://example.com/"}}), std::make_pair(false, refused));
  // Still 1 after five refusals: the check comes before the handler, and even the ungranted
  // command with a handler did not run.
  EXPECT_EQ(runs, 1);
  // The same command and window as the refused fetch, with just the URL changed to one in scope,
  // so it was the URL that decided.
  EXPECT_TRUE(call("plugin:http|fetch", "main", true, {{"url", "http://localhost:1/"}}).first);
  EXPECT_EQ(runs, 2);
}

}  // namespace
