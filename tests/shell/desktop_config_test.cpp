// get_config's DesktopConfig: the built-in values, the dev-channel overrides and the
// readings of wrongly typed configuration.
#include <map>

#include <gtest/gtest.h>

#include "framework/core/app_handle.h"
#include "framework/support/fake_webview.h"
#include "ipc/dispatcher.h"
#include "shell/commands/shell_commands.h"
#include "shell/config/content_security_policy.h"
#include "shell/config/desktop_config.h"

namespace {

using Json = nlohmann::ordered_json;
using Env = std::map<std::string, std::string>;

// The lambda owns its copy of the map, so the lookup outlives the argument. A name that is absent
// gives nullopt, while one set to "" gives an empty string: the two cases stay distinct for the
// code under test.
shell::EnvLookup env_of(Env env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// Only the channel differs from the built-in configuration, so a difference between two results
// comes from the channel or the variables.
shell::AppConfig with_channel(std::string channel) {
  auto c = shell::built_in_config();
  c.plugins["vantrelo"]["channel"] = channel;
  return c;
}

TEST(DesktopConfig, BuiltInValuesInOrder) {
  auto config = shell::built_in_config();
  // Cleared so that the expected text can end in a null commit whatever the built-in configuration
  // carries.
  config.commit.reset();
  auto out = shell::desktop_config(config, env_of({}));
  ASSERT_TRUE(out.ok());
  // Text is compared rather than JSON values, so the order of the keys and the compact form count
  // too, and the endpoint's {{target}} and {{arch}} must come out unexpanded.
  EXPECT_EQ(out->dump(),
            R"({"channel":"production","convexUrl":"https://ws.vantrelo.com","convexSiteUrl":"https://api.vantrelo.com",)"
            R"("webAppOrigin":"https://vantrelo.com","appsDomain":"vantrelo.app","deepLinkScheme":"vantrelo",)"
            R"("updater":{"enabled":true,"endpoint":"https://releases.vantrelo.com/desktop/{{target}}-{{arch}}/latest.json"},)"
            R"("buildInfo":{"version":"2026.11.0","commit":null}})");
}

TEST(DesktopConfig, DevOverrides) {
  // Each variable takes another path: ASCII white space around a value, Unicode spaces around a
  // value (U+00A0 before, U+3000 after), nothing but spaces, and an empty string. The first two
  // must arrive trimmed, the last two must count as not set.
  Env all = {{"VANTRELO_DESKTOP_CONVEX_URL", "  https://dev.example\t"},
             {"VANTRELO_DESKTOP_CONVEX_SITE_URL", "\u00a0https://site.example\u3000"},
             {"VANTRELO_DESKTOP_WEB_ORIGIN", "   "},
             {"VANTRELO_DESKTOP_APPS_DOMAIN", ""}};
  // Only the channel "dev", exactly, takes the variables, and only those set to more
  // than white space; every other value is the configured one.
  struct Case {
    std::string channel;
    bool overridden;
  };
  // "Dev" shows that case matters and "dev " that the channel is not trimmed, although the
  // variables are.
  const Case cases[] = {{"dev", true}, {"production", false}, {"Dev", false}, {"dev ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    // The same channel without variables is the baseline, so the checks below need not repeat the
    // built-in addresses.
    const auto configured = shell::desktop_config(with_channel(c.channel), env_of({}));
    auto out = shell::desktop_config(with_channel(c.channel), env_of(all));
    ASSERT_TRUE(configured.ok());
    ASSERT_TRUE(out.ok());
    EXPECT_EQ((*out)["channel"], c.channel);
    EXPECT_EQ((*out)["convexUrl"], c.overridden ? Json("https://dev.example") : (*configured)["convexUrl"]);
    EXPECT_EQ((*out)["convexSiteUrl"], c.overridden ? Json("https://site.example") : (*configured)["convexSiteUrl"]);
    EXPECT_EQ((*out)["webAppOrigin"], (*configured)["webAppOrigin"]);  // a blank value replaces nothing
    EXPECT_EQ((*out)["appsDomain"], (*configured)["appsDomain"]);
    // Without this, a configured value equal to the override would let the convexUrl check pass
    // whether or not the variable was read.
    EXPECT_NE((*configured)["convexUrl"], Json("https://dev.example"));
  }
}

TEST(DesktopConfig, InvalidUtf8OverrideKeepsConfiguredValue) {
  const auto configured = shell::desktop_config(with_channel("dev"), env_of({}));
  ASSERT_TRUE(configured.ok());
  // The bytes 0xff and 0xfe occur in no valid UTF-8 text. The call still succeeds and drops the
  // variable instead of failing.
  auto out = shell::desktop_config(with_channel("dev"), env_of({{"VANTRELO_DESKTOP_CONVEX_URL", "\xff\xfe"}}));
  ASSERT_TRUE(out.ok());
  EXPECT_EQ((*out)["convexUrl"], (*configured)["convexUrl"]);
  // The equality above would also hold for two nulls or two empty strings; this rules both out.
  EXPECT_TRUE((*out)["convexUrl"].is_string() && !(*out)["convexUrl"].get<std::string>().empty());
}

TEST(DesktopConfig, MissingBackendFails) {
  auto config = with_channel("dev");
  // An empty address counts as missing, even on the dev channel, when no variable supplies one.
  config.plugins["vantrelo"]["convexSiteUrl"] = "";
  auto out = shell::desktop_config(config, env_of({}));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), shell::kConvexNotConfigured);

  // With the whole section gone the result is an error as well; which one is left open here.
  config.plugins.erase("vantrelo");
  EXPECT_FALSE(shell::desktop_config(config, env_of({})).ok());
}

TEST(DesktopConfig, WronglyTypedSettingsReadAsDefaults) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(shell::AppConfig&);
    const char* key;
    Json expected;
  };
  // A value of the wrong type or an empty list falls back, but a value of the right type is kept
  // even when empty: schemes of [7] give "vantrelo", schemes of [""] give "". The text "true" is
  // not converted, so the updater reads as disabled while its endpoint stays.
  const Case cases[] = {
      {"updaterEnabled as text", [](shell::AppConfig& c) { c.plugins["vantrelo"]["updaterEnabled"] = "true"; },
       "updater", Json{{"enabled", false}, {"endpoint", "https://releases.vantrelo.com/desktop/{{target}}-{{arch}}/latest.json"}}},
      {"no endpoints", [](shell::AppConfig& c) { c.plugins["updater"].erase("endpoints"); }, "updater",
       Json{{"enabled", true}, {"endpoint", nullptr}}},
      {"empty endpoints", [](shell::AppConfig& c) { c.plugins["updater"]["endpoints"] = Json::array(); }, "updater",
       Json{{"enabled", true}, {"endpoint", nullptr}}},
      {"empty schemes", [](shell::AppConfig& c) { c.plugins["deep-link"]["desktop"]["schemes"] = Json::array(); },
       "deepLinkScheme", "vantrelo"},
      {"numeric scheme", [](shell::AppConfig& c) { c.plugins["deep-link"]["desktop"]["schemes"] = Json::array({7}); },
       "deepLinkScheme", "vantrelo"},
      {"empty scheme", [](shell::AppConfig& c) { c.plugins["deep-link"]["desktop"]["schemes"] = Json::array({""}); },
       "deepLinkScheme", ""},
      {"numeric channel", [](shell::AppConfig& c) { c.plugins["vantrelo"]["channel"] = 3; }, "channel", ""},
  };
  // Each row starts from a fresh configuration, so the changes do not add up.
  for (const auto& c : cases) {
    auto config = shell::built_in_config();
    c.change(config);
    auto out = shell::desktop_config(config, env_of({}));
    ASSERT_TRUE(out.ok()) << c.name;
    EXPECT_EQ((*out)[c.key], c.expected) << c.name;
  }
}

// Neither case nor a hyphen written as an underscore is forgiven, and an unknown name gives null
// rather than an error.
TEST(PluginSection, NamesMatchExactly) {
  auto config = shell::built_in_config();
  EXPECT_TRUE(shell::plugin_section(config, "updater").is_object());
  EXPECT_TRUE(shell::plugin_section(config, "Updater").is_null());
  EXPECT_TRUE(shell::plugin_section(config, "deep_link").is_null());
  // Only the length is pinned, which catches a cut or padded value without repeating it.
  EXPECT_EQ(shell::plugin_section(config, "updater")["pubkey"].get<std::string>().size(), 152u);
}

TEST(ContentSecurityPolicy, ScriptHashesJoinScriptSrc) {
  auto config = shell::built_in_config();
  // The hashes must follow the sources already in script-src, in the order given, before the
  // closing semicolon.
  auto csp = shell::content_security_policy(config, {"'sha256-a'", "'sha256-b'"});
  EXPECT_NE(csp.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-a' 'sha256-b';"), std::string::npos) << csp;
  EXPECT_NE(csp.find("default-src 'self';"), std::string::npos);
  // The last directive ends the text without a semicolon: it is 23 characters long, so it must
  // start at size - 23.
  EXPECT_EQ(csp.rfind("worker-src 'self' blob:"), csp.size() - std::string("worker-src 'self' blob:").size());
  // Seven separators and none at the end make eight directives.
  EXPECT_EQ(std::count(csp.begin(), csp.end(), ';'), 7);
}

// The command through the dispatcher: the result text is the compact DesktopConfig.
TEST(ShellCommands, GetConfigAndVibrancyThroughTheDispatcher) {
  framework::AppHandle app;
  shell::register_states(app);
  auto table = std::make_shared<ipc::CommandTable>();
  shell::register_commands(*table);
  ipc::Dispatcher dispatcher(app, table);

  // Keeps the outcome of one call: text holds the result or the rejection, and ok tells which. If
  // neither method runs, ok stays false.
  struct Sink : framework::ReplySink {
    std::string text;
    bool ok = false;
    void resolve(framework::InvokeResponseBody body) override {
      ok = true;
      // std::get throws when the body holds another alternative, so a reply that is not JSON fails
      // the test.
      text = std::get<framework::InvokeResponseBody::Json>(body.value).text;
    }
    void reject(std::string e) override { text = std::move(e); }
  };
  for (const char* command : {"get_config", "vibrancy", "show_main_window"}) {
    auto sink = std::make_shared<Sink>();
    framework::InvokeMessage m;
    m.webview = std::make_shared<framework::FakeWebview>();
    m.command = command;
    // The sink is read right after this call without waiting, so these commands have to answer
    // before invoke returns.
    dispatcher.invoke(std::move(m), framework::InvokeResolver(sink));
    EXPECT_TRUE(sink->ok) << command << ": " << sink->text;
    if (std::string(command) == "get_config") {
      // The searched text stops before the commit, which this test does not clear.
      EXPECT_NE(sink->text.find(R"("buildInfo":{"version":"2026.11.0")"), std::string::npos);
    } else {
      EXPECT_EQ(sink->text, "null") << command;
    }
  }

  // A facility command never reaches the application's dispatcher.
  auto sink = std::make_shared<Sink>();
  framework::InvokeMessage m;
  m.webview = std::make_shared<framework::FakeWebview>();
  m.command = "plugin:deep-link|get_current";
  dispatcher.invoke(std::move(m), framework::InvokeResolver(sink));
  EXPECT_FALSE(sink->ok);
  // The quotes belong to the expected text, since the rejection is itself a JSON string. The match
  // also proves that reject ran, which a false ok alone would not.
  EXPECT_EQ(sink->text, R"("Command plugin:deep-link|get_current not found")");
}

}  // namespace
