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
  // Scheme and host come back in lower case, and a port goes only when it is the default of that
  // scheme: 443 for https and wss, 80 for http and ws, while 8080 stays. User part, path, query
  // and fragment are dropped.
  const Case cases[] = {
      {"HTTPS://Example.COM:443/x?y#z", "https://example.com"},
      {"http://example.com:80", "http://example.com"},
      {"http://example.com:8080/", "http://example.com:8080"},
      {"ws://h:80/", "ws://h"},
      {"wss://h:443", "wss://h"},
      {"vantrelo-app://localhost/index.html", "vantrelo-app://localhost"},
      {"vantrelo-app://localhost:443/", "vantrelo-app://localhost:443"},  // no default port of its own
      {"https://[::1]:8443/", "https://[::1]:8443"},
      {"http://127.0.0.1.example.com/", "http://127.0.0.1.example.com"},
      {"http://127.0.0.1evil.example:8080/x", "http://127.0.0.1evil.example:8080"},
      {"http://user@127.0.0.1.Example.com:80", "http://127.0.0.1.example.com"},
      {"file:///etc/passwd", std::nullopt},
      {"about:blank", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  // Both sides are optionals, so a text without an origin must give nullopt; an empty string would
  // not pass.
  for (const auto& c : cases) EXPECT_EQ(base::url::origin(c.url), c.origin) << c.url;
  EXPECT_EQ(base::url::default_port("https"), 443u);
  EXPECT_EQ(base::url::default_port("gopher"), std::nullopt);
}

TEST(UrlOrigin, LoopbackFromTheHostText) {
  for (auto host : {"localhost", "LocalHost", "[::1]", "127.0.0.1", "127.255.255.254", "127.0.0.0"}) {
    EXPECT_TRUE(base::url::is_loopback_host(host)) << host;
  }
  // Near misses: the whole text must match, so a suffix, a trailing dot, a port or a leading space
  // refuses it. An IPv4 host needs exactly four decimal parts up to 255 without leading zeros, and
  // the IPv6 form needs both brackets.
  for (auto host : {"", "127.0.0.1.example.com", "127.0.0.1evil.example", "127.0.0.1.", "127.0.0", "127.1",
                    "127.0.0.1.1", "127.0.0.256", "127.00.0.1", "0127.0.0.1", "2130706433", "0x7f.0.0.1",
                    "128.0.0.1", "[::2]", "[::1", "::1", "localhost.", "localhost.example", "mylocalhost",
                    "127.0.0.1:80", " 127.0.0.1"}) {
    EXPECT_FALSE(base::url::is_loopback_host(host)) << host;
  }
}

}  // namespace
