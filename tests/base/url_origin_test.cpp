// URL origins: case, default ports and texts that have none.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/url/origin.h"

namespace {

TEST(UrlOrigin, OneFormForEveryWayOfWritingIt) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"HTTPS://Example.COM:443/x?y#z", "https://example.com"},
      {"http://example.com:80", "http://example.com"},
      {"http://example.com:8080/", "http://example.com:8080"},
      {"ws://h:80/", "ws://h"},
      {"wss://h:443", "wss://h"},
      {"vantrelo-app://localhost/index.html", "vantrelo-app://localhost"},
      {"vantrelo-app://localhost:443/", "vantrelo-app://localhost:443"},  // no default port of its own
      {"https://[::1]:8443/", "https://[::1]:8443"},
      {"file:///etc/passwd", std::nullopt},
      {"about:blank", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(base::url::origin(c.url), c.origin) << c.url;
  EXPECT_EQ(base::url::default_port("https"), 443u);
  EXPECT_EQ(base::url::default_port("gopher"), std::nullopt);
}

}  // namespace
