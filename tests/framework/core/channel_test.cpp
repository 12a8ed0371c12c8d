/*
 * Checks that a channel reference parses to an id only when well formed, that a channel's messages
 * reach its webview as compact JSON, and that an emitted event lands in both webviews added to the
 * app.
 */
#include "framework/core/channel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/core/app_handle.h"
#include "framework/support/fake_webview.h"

namespace {

TEST(Channel, ParsesOnlyThePrefixAndAnUnsigned32BitId) {
  // The largest id is 4294967295, and one more is refused instead of wrapping to 0. A single
  // leading plus is accepted; a minus, a blank or trailing text is not.
  struct Case {
    const char* text;
    std::optional<std::uint32_t> id;
  } cases[] = {
      {"__CHANNEL__:0", 0u},
      {"__CHANNEL__:4294967295", 4294967295u},
      {"__CHANNEL__:4294967296", std::nullopt},
      {"__CHANNEL__:", std::nullopt},
      {"__CHANNEL__:-1", std::nullopt},
      {"__CHANNEL__:+7", 7u},
      {"__CHANNEL__:+4294967295", 4294967295u},
      {"__CHANNEL__:+", std::nullopt},
      {"__CHANNEL__:++7", std::nullopt},
      {"__CHANNEL__:+-7", std::nullopt},
      {"__CHANNEL__: 7", std::nullopt},
      {"__CHANNEL__:12x", std::nullopt},
      {"__channel__:1", std::nullopt},
      {"12", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(framework::Channel::parse_reference(c.text), c.id) << c.text;
}

TEST(Channel, OutlivesTheCallAndDropsWhenTheViewIsGone) {
  auto view = std::make_shared<framework::FakeWebview>();
  framework::Channel channel(5, view);
  // The ordered JSON type keeps type before n, as the expected string needs.
  EXPECT_TRUE(channel.send(nlohmann::ordered_json{{"type", "chunk"}, {"n", 1}}));
  EXPECT_EQ(view->channel_messages(5), std::vector<std::string>{R"({"type":"chunk","n":1})"});
  // This drops the last owner: the channel does not keep its view alive, so the next send reports
  // false.
  view.reset();
  EXPECT_FALSE(channel.send(nullptr));
}

TEST(AppHandle, EmitReachesEveryView) {
  framework::AppHandle app({1, 1});
  auto a = std::make_shared<framework::FakeWebview>("main");
  auto b = std::make_shared<framework::FakeWebview>("other");
  app.add_webview(a);
  app.add_webview(b);
  app.emit("store://changed", nlohmann::ordered_json{{"registry", true}});
  EXPECT_EQ(a->events("store://changed"), std::vector<std::string>{R"({"registry":true})"});
  EXPECT_EQ(b->events("store://changed").size(), 1u);
}

}  // namespace
