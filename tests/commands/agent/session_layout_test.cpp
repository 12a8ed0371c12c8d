#include <sys/stat.h>

#include <gtest/gtest.h>

#include "commands/harness/harness_test_dir.h"
#include "commands/agent/command_lines.h"
#include "commands/agent/session_files.h"
#include "commands/ai/codex_config.h"

namespace commands::agent {
namespace {

using harness::testing::read_file;
using harness::testing::TestDir;
using harness::testing::write_file;
namespace fs = std::filesystem;

TEST(Skills, LaysOutPluginSkillFileAndOnlySafeAssets) {
  TestDir dir;
  SkillFile skill{"search-notes", "Finds \"prior art\"\nfast", "Body text", {}};
  const char* skipped[] = {"Skill.MD", "../x", "a/b/c/d", "nul.txt", "x.", "notes.md"};
  skill.files.push_back({"Notes.md", "first"});
  for (const char* path : skipped) skill.files.push_back({path, "skipped"});
  skill.files.push_back({std::string(201, 'a'), "skipped"});
  skill.files.push_back({"docs/ref.md", "reference"});
  write_file(dir.path() / "vantrelo-skills" / "stale.txt", "from an earlier start");

  auto root = lay_out_skills(dir.path(), {skill});
  ASSERT_TRUE(root.ok()) << root.error();
  ASSERT_TRUE(root->has_value());
  EXPECT_EQ(**root, dir.path() / "vantrelo-skills");
  auto plugin = read_file(**root / "plugin.json");
  EXPECT_EQ(plugin.size(), 95u);
  EXPECT_EQ(plugin, kPluginJson);
  auto folder = **root / "skills" / "search-notes";
  EXPECT_EQ(read_file(folder / "SKILL.md"),
            "---\nname: search-notes\ndescription: \"Finds \\\"prior art\\\" fast\"\n---\n\nBody text\n");
  EXPECT_EQ(read_file(folder / "Notes.md"), "first");
  EXPECT_EQ(read_file(folder / "docs" / "ref.md"), "reference");
  std::size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 3u);  // SKILL.md, Notes.md, docs/ref.md
  EXPECT_FALSE(fs::exists(**root / "stale.txt"));
  struct stat info {};
  ASSERT_EQ(::stat((**root / "plugin.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto none = lay_out_skills(dir.path(), {});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_FALSE(fs::exists(dir.path() / "vantrelo-skills"));

  auto bad = lay_out_skills(dir.path(), {SkillFile{"../up", "d", "b", {}}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid path segment: ../up");
}

TEST(ClaudeArgs, FixedPartThenTheGroupsInOrder) {
  TestDir dir;
  AgentSpawn spawn;
  spawn.session_id = "0b6f1c2e-1d2a-4c44-9f3e-2a1b3c4d5e6f";
  spawn.model = "opus";
  spawn.system_prompt = "Be brief.";
  spawn.mcp_config = R"({"mcpServers":{}})";
  spawn.allowed_tools = {"Read", "Grep"};
  spawn.permission_mode = "plan";
  auto skills = dir.path() / "vantrelo-skills";
  auto args = claude_args(spawn, dir.path(), "/media", skills);
  ASSERT_TRUE(args.ok()) << args.error();
  ASSERT_GE(args->size(), kFixedClaudeArgs);
  EXPECT_EQ((*args)[0], "-p");
  EXPECT_EQ((*args)[13], "--setting-sources");
  EXPECT_EQ((*args)[14], "");
  EXPECT_EQ((*args)[16].size(), 53u);
  EXPECT_EQ((*args)[23], "/media");
  std::vector<std::string> tail(args->begin() + kFixedClaudeArgs, args->end());
  const auto prompt = (dir.path() / "system-prompt.txt").string();
  const auto mcp = (dir.path() / "mcp.json").string();
  EXPECT_EQ(tail, (std::vector<std::string>{"--session-id", spawn.session_id, "--model", "opus",
                                            "--system-prompt-file", prompt, "--strict-mcp-config", "--mcp-config",
                                            mcp, "--plugin-dir", skills.string(), "--allowedTools", "Read,Grep",
                                            "--permission-mode", "plan"}));
  EXPECT_EQ(read_file(prompt), "Be brief.");
  EXPECT_EQ(read_file(mcp), R"({"mcpServers":{}})");

  AgentSpawn resumed;
  resumed.session_id = "s";
  resumed.resume = "conv-1";
  auto plain = claude_args(resumed, dir.path(), "/media", std::nullopt);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(std::vector<std::string>(plain->begin() + kFixedClaudeArgs, plain->end()),
            (std::vector<std::string>{"--resume", "conv-1"}));
}

TEST(CodexAdditions, ProjectEntryQuotesTheFolder) {
  EXPECT_EQ(codex_project_override("/tmp/a\"b\\c"), R"(projects={"/tmp/a\"b\\c"={trust_level="trusted"}})");
}

TEST(CodexAdditions, SwitchesOffOnlyPlainUnconfiguredServers) {
  TestDir dir;
  write_file(dir.path() / "config.toml",
             "[mcp_servers.search]\ncommand = \"a\"\n[mcp_servers.\"two words\"]\ncommand = \"b\"\n"
             "[mcp_servers.mine]\ncommand = \"c\"\n[mcp_servers.alpha]\ncommand = \"d\"\n");
  std::vector<std::string> args{"-c", "mcp_servers.mine.command=\"x\""};
  append_codex_additions(args, "/s/w1", dir.path());
  EXPECT_EQ(args, (std::vector<std::string>{"-c", "mcp_servers.mine.command=\"x\"", "-c",
                                            R"(projects={"/s/w1"={trust_level="trusted"}})", "-c",
                                            "mcp_servers.alpha.enabled=false", "-c",
                                            "mcp_servers.search.enabled=false"}));

  write_file(dir.path() / "config.toml", "[mcp_servers.search\n");
  std::vector<std::string> broken;
  append_codex_additions(broken, "/s/w1", dir.path());
  EXPECT_EQ(broken.size(), 2u);
}

TEST(CliConfigOverrides, CopiesTheCredentialStoreSettings) {
  struct Case {
    std::string toml;
    std::vector<std::string> overrides;
  };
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
    auto config = ai::read_codex_config(dir.path());
    ASSERT_TRUE(config.has_value()) << c.toml;
    EXPECT_EQ(ai::cli_config_overrides(*config), c.overrides) << c.toml;
  }
}

}  // namespace
}  // namespace commands::agent
