// The installer's readers and checks: integrity texts, registry addresses, package
// metadata, and the environment every harness child gets.
#include <gtest/gtest.h>

#include "commands/harness/account_env.h"
#include "commands/harness/http_fetch.h"
#include "commands/harness/install_harness.h"

namespace commands::harness {
namespace {

// Feeds fixed inputs to the integrity parser, the registry address check, the package metadata
// parser and apply_account_env. The tests share no state and can run in any order. The first two
// use tables that pair an input with its outcome, so a new rule is a new row. The last one starts
// from a filled environment and looks at what is removed, set or left alone.
TEST(Integrity, OnlyPaddedBase64OfSha512) {
  // A SHA-512 digest has 64 bytes. 63 of them fill 21 groups of four characters, and the last byte
  // becomes "AQ==", which makes 88 characters in all.
  const std::string digest(64, '\x01');
  const std::string encoded = "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ==";
  auto ok = sha512_integrity_digest("sha512-" + encoded);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(*ok, digest);

  struct Case {
    std::string integrity;
    std::string message;
  };
  // The prefix is matched by case, and the messages repeat the whole input. Cutting two characters
  // off the valid text removes just its "==", so missing padding is an error. "AR==" would decode
  // to the same byte as "AQ==", but R is 010001 and its last four bits belong to no byte, so they
  // must be zero. "-" and "_" belong to the URL-safe alphabet, which is not accepted.
  const Case cases[] = {
      {"sha1-AAAA", "unsupported integrity format: sha1-AAAA"},
      {"sha384-AAAA", "unsupported integrity format: sha384-AAAA"},
      {"SHA512-" + encoded, "unsupported integrity format: SHA512-" + encoded},
      {"sha512-" + encoded.substr(0, encoded.size() - 2), "integrity was not valid base64: sha512-" +
                                                              encoded.substr(0, encoded.size() - 2)},
      {"sha512-AQ=x", "integrity was not valid base64: sha512-AQ=x"},
      {"sha512-AR==", "integrity was not valid base64: sha512-AR=="},  // non-zero trailing bits
      {"sha512-A-_A", "integrity was not valid base64: sha512-A-_A"},
  };
  for (const auto& c : cases) {
    auto result = sha512_integrity_digest(c.integrity);
    ASSERT_FALSE(result.ok()) << c.integrity;
    EXPECT_EQ(result.error(), c.message);
  }
}

TEST(Registry, HttpsOrLoopbackHttpOnly) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://registry.npmjs.org", true},
      {"https://mirror.example/npm/", true},
      {"http://127.0.0.1:8123", true},
      {"http://localhost:8123/base", true},
      {"http://[::1]:8123", true},
      {"http://registry.npmjs.org", false},
      {"http://127.0.0.1.example", false},
      {"file:///etc/passwd", false},
      {"ftp://127.0.0.1/", false},
      {"registry.npmjs.org", false},
      {"http://127.0.0.1@evil.example/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_registry(c.url), c.allowed) << c.url;
}

TEST(PackageMeta, NeedsDistWithTarballAndIntegrity) {
  // Unknown keys such as "shasum" and "v" are skipped whatever their value, but a missing
  // integrity or a repeated tarball refuses the whole text.
  auto meta = parse_package_meta(R"({"name":"x","dist":{"shasum":"s","tarball":"https://t","integrity":"sha512-A"},"v":[1]})");
  ASSERT_TRUE(meta.ok());
  EXPECT_EQ(meta->dist.tarball, "https://t");
  EXPECT_EQ(meta->dist.integrity, "sha512-A");
  EXPECT_FALSE(parse_package_meta(R"({"dist":{"tarball":"https://t"}})").ok());
  EXPECT_FALSE(parse_package_meta(R"({"dist":{"tarball":"a","tarball":"b","integrity":"c"}})").ok());
  EXPECT_FALSE(parse_package_meta(R"({})").ok());
}

TEST(AccountEnv, PerKindRemovalsAndHomes) {
  // Each variable starts as "user", so a later get tells three outcomes apart: absent means
  // removed, "user" means untouched, and another value was set by apply_account_env. That function
  // changes its argument in place, hence a new environment for each call.
  auto base_env = [] {
    platform::Environment env;
    for (const char* name : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "CODEX_API_KEY", "CODEX_HOME", "CLAUDE_CONFIG_DIR",
                             "CLAUDE_SECURESTORAGE_CONFIG_DIR", "DISABLE_PROMPT_CACHING_OPUS",
                             "CLAUDE_CODE_SUBAGENT_PROMPT_CACHE_TTL", "PATH"}) {
      env.set(name, "user");
    }
    return env;
  };
  auto claude = base_env();
  apply_account_env(HarnessKind::Claude, std::filesystem::path("/h/accounts/claude/1"), claude);
  EXPECT_FALSE(claude.get("ANTHROPIC_API_KEY"));
  EXPECT_FALSE(claude.get("CLAUDE_SECURESTORAGE_CONFIG_DIR"));
  EXPECT_FALSE(claude.get("DISABLE_PROMPT_CACHING_OPUS"));
  EXPECT_FALSE(claude.get("CLAUDE_CODE_SUBAGENT_PROMPT_CACHE_TTL"));
  EXPECT_EQ(claude.get("OPENAI_API_KEY"), "user");
  EXPECT_EQ(claude.get("CODEX_HOME"), "user");
  EXPECT_EQ(claude.get("DISABLE_AUTOUPDATER"), "1");
  EXPECT_EQ(claude.get("DISABLE_UPDATES"), "1");
  EXPECT_EQ(claude.get("CLAUDE_CONFIG_DIR"), "/h/accounts/claude/1");

  auto codex = base_env();
  // Without an account folder, CODEX_HOME is removed rather than left at the inherited "user".
  apply_account_env(HarnessKind::Codex, std::nullopt, codex);
  EXPECT_FALSE(codex.get("OPENAI_API_KEY"));
  EXPECT_FALSE(codex.get("CODEX_API_KEY"));
  EXPECT_FALSE(codex.get("CODEX_HOME"));
  // base_env does not contain this name, so its absence shows that the update switches are set for
  // claude only.
  EXPECT_FALSE(codex.get("DISABLE_AUTOUPDATER"));
  EXPECT_EQ(codex.get("ANTHROPIC_API_KEY"), "user");
  EXPECT_EQ(codex.get("PATH"), "user");

  auto claude_alone = base_env();
  apply_account_env(HarnessKind::Claude, std::nullopt, claude_alone);
  EXPECT_FALSE(claude_alone.get("CLAUDE_CONFIG_DIR"));
}

}  // namespace
}  // namespace commands::harness
