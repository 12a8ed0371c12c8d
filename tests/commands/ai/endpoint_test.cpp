// Upstream endpoints: the base they give and the parser's texts when they give none.
#include <gtest/gtest.h>

#include "commands/ai/endpoint.h"

namespace {

using commands::ai::check_endpoint;
using commands::ai::is_loopback_base;
using commands::ai::key_may_travel_to;

TEST(CheckEndpoint, Bases) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:8080/v1", "http://127.0.0.1:8080"},
      {"https://api.example.com:443/v1?q=1#f", "https://api.example.com"},
      {"http://models.example.com:80", "http://models.example.com"},
      {"HTTPS://User:Pass@API.Example.COM:8443/x", "https://api.example.com:8443"},
      {"http://[::1]:9000/x", "http://[::1]:9000"},
      {"http://[0:0::1]", "http://[::1]"},
      {"https://host:/x", "https://host"},
      {"http://localhost:0011434/a b", "http://localhost:11434"},
      // Names that begin like an address stay the names they are.
      {"http://127.0.0.1.example.com:8080/", "http://127.0.0.1.example.com:8080"},
      {"http://127.0.0.1evil.example:8080/v1", "http://127.0.0.1evil.example:8080"},
  };
  for (const auto& [text, base] : cases) {
    auto result = check_endpoint(text);
    ASSERT_TRUE(result.ok()) << text << ": " << result.error();
    EXPECT_EQ(*result, base) << text;
  }
}

TEST(CheckEndpoint, Refusals) {
  const std::pair<const char*, const char*> cases[] = {
      {"api.example.com/v1", "relative URL without a base"},
      {"/v1/messages", "relative URL without a base"},
      {"", "relative URL without a base"},
      {"ftp://127.0.0.1/", "unsupported endpoint scheme: ftp"},
      {"file:///etc/passwd", "unsupported endpoint scheme: file"},
      {"https:api.example.com", "endpoint has no host"},
      {"http://", "empty host"},
      {"http://:8080", "empty host"},
      {"http://host:99999", "invalid port number"},
      {"http://host:8o", "invalid port number"},
      {"http://[::1", "invalid IPv6 address"},
      {"http://[zz::1]", "invalid IPv6 address"},
      {"http://ex ample.com", "invalid domain character"},
      {"http://a%2Fb.example.com", "invalid domain character"},
  };
  for (const auto& [text, message] : cases) {
    auto result = check_endpoint(text);
    ASSERT_FALSE(result.ok()) << text << " gave " << *result;
    EXPECT_EQ(result.error(), message) << text;
  }
}

// Where a stored key may go decides on the host's text: plain http carries it only to the
// loopback interface, and a lookalike name is another machine.
TEST(CheckEndpoint, LoopbackAndTheKey) {
  struct Case {
    const char* upstream;
    bool loopback;
    bool key_travels;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/", true, true},
      {"http://127.1.2.3:8080/", true, true},
      {"http://localhost:11434", true, true},
      {"http://LOCALHOST:11434", true, true},
      {"http://[::1]:9000", true, true},
      {"http://[0:0::1]:9000", true, true},
      {"https://127.0.0.1:8443", true, true},
      {"http://127.0.0.1.example.com:8080/", false, false},
      {"http://127.0.0.1evil.example:8080/", false, false},
      {"http://localhost.example:8080", false, false},
      {"http://evil-localhost:8080", false, false},
      {"http://128.0.0.1:8080", false, false},
      {"http://[::2]:8080", false, false},
      {"http://api.example.com", false, false},
      {"https://127.0.0.1.example.com", false, true},
      {"https://api.example.com", false, true},
  };
  for (const auto& c : cases) {
    auto base = check_endpoint(c.upstream);
    ASSERT_TRUE(base.ok()) << c.upstream << ": " << base.error();
    EXPECT_EQ(is_loopback_base(*base), c.loopback) << c.upstream << " -> " << *base;
    EXPECT_EQ(key_may_travel_to(*base), c.key_travels) << c.upstream << " -> " << *base;
  }
}

// A host that ends in a number is an address in every form URLs allow, written out
// dotted: the loopback interface in any of them gets the key (and the connection goes to
// the same address); a host that ends in a number but is no address is refused.
TEST(CheckEndpoint, NumericHostsAreAddresses) {
  const std::pair<const char*, const char*> bases[] = {
      {"http://2130706433:8080/v1", "http://127.0.0.1:8080"},
      {"http://0177.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://0x7f.1:8080", "http://127.0.0.1:8080"},
      {"http://0X7F.0.0.1", "http://127.0.0.1"},
      {"http://127.1", "http://127.0.0.1"},
      {"http://127.0.0.1.:8080", "http://127.0.0.1:8080"},
      {"http://127.000.000.001:8080", "http://127.0.0.1:8080"},
      {"http://0x7f000001", "http://127.0.0.1"},
      {"https://3232235777", "https://192.168.1.1"},
      {"http://0x", "http://0.0.0.0"},
  };
  for (const auto& [text, base] : bases) {
    auto result = check_endpoint(text);
    ASSERT_TRUE(result.ok()) << text << ": " << result.error();
    EXPECT_EQ(*result, base) << text;
  }
  for (auto text : {"http://2130706433", "http://0177.0.0.1:11434", "http://0x7f.1"}) {
    EXPECT_TRUE(key_may_travel_to(*check_endpoint(text))) << text;
    EXPECT_TRUE(is_loopback_base(*check_endpoint(text))) << text;
  }
  EXPECT_FALSE(key_may_travel_to(*check_endpoint("http://3232235777")));
  for (auto text : {"http://127.0.0.256", "http://4294967296", "http://1.2.3.4.5", "http://256.0.0.1",
                    "http://09.0.0.1", "http://a.1", "http://0x100000000"}) {
    auto result = check_endpoint(text);
    ASSERT_FALSE(result.ok()) << text << " gave " << *result;
    EXPECT_EQ(result.error(), "invalid IPv4 address") << text;
  }
}

}  // namespace
