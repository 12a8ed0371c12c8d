// What a run takes from the user's Codex configuration.
#include <gtest/gtest.h>

#include "commands/agent_runs/codex_config.h"
#include "commands/harness/harness_test_dir.h"

namespace commands::agent_runs {
namespace {

using harness::testing::TestDir;
using harness::testing::write_file;

TEST(CliConfigOverrides, CopiesTheCredentialStoreSettings) {
  struct Case {
    std::string toml;
    std::vector<std::string> overrides;
  };
  // A string is written back without spaces around the equals sign, and a key inside a table gets
  // its dotted name. An empty string is still copied, while a value with a space or a dot, or one
  // of the wrong type, yields no override at all.
  const Case cases[] = {
      {"cli_auth_credentials_store = \"file\"\n[features]\nsecret_auth_storage = false\n",
       {"-c", "cli_auth_credentials_store=\"file\"", "-c", "features.secret_auth_storage=false"}},
      {"cli_auth_credentials_store = \"\"\n", {"-c", "cli_auth_credentials_store=\"\""}},
      {"cli_auth_credentials_store = \"a b\"\n", {}},
      {"cli_auth_credentials_store = \"a.b\"\n", {}},
      {"cli_auth_credentials_store = 3\n[features]\nsecret_auth_storage = 1\n", {}},
  };
  for (const auto& c : cases) {
    TestDir dir;
    write_file(dir.path() / "config.toml", c.toml);
    auto config = read_codex_config(dir.path());
    // Each row must be readable, so an empty result comes from the copying rules and not from a
    // failed read.
    ASSERT_TRUE(config.has_value()) << c.toml;
    EXPECT_EQ(cli_config_overrides(*config), c.overrides) << c.toml;
  }
}

}  // namespace
}  // namespace commands::agent_runs
