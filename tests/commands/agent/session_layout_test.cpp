/*
 * Checks what is put on disk and on the command line before an agent starts: the skills plugin
 * folder, the files of a session folder, and the arguments for claude and codex. Each test calls
 * the layout functions directly on a temporary directory, without starting a child, and compares
 * exact file contents, error texts and argument lists. Argument building is covered together with
 * file writing because claude_args also writes the prompt and MCP files it names.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "commands/harness/harness_test_dir.h"
#include "commands/agent/attachments.h"
#include "commands/agent/command_lines.h"
#include "commands/agent/session_files.h"

namespace commands::agent {
namespace {

using harness::testing::read_file;
using harness::testing::TestDir;
using harness::testing::write_file;
namespace fs = std::filesystem;

TEST(Skills, LaysOutPluginSkillFileAndOnlySafeAssets) {
  TestDir dir;
  SkillFile skill{"search-notes", "Finds \"prior art\"\nfast", "Body text", {}};
  // Paths that must be left out without failing the skill: a case variant of SKILL.md, a step
  // upwards, four levels of nesting, a reserved device name, a trailing dot, and a case variant of
  // Notes.md. Notes.md is added before them, so the later notes.md is the one dropped.
  const char* skipped[] = {"Skill.MD", "../x", "a/b/c/d", "nul.txt", "x.", "notes.md"};
  skill.files.push_back({"Notes.md", "first"});
  for (const char* path : skipped) skill.files.push_back({path, "skipped"});
  skill.files.push_back({std::string(201, 'a'), "skipped"});
  skill.files.push_back({"docs/ref.md", "reference"});
  // A leftover in the skills root shows that the root is rebuilt rather than added to.
  write_file(dir.path() / "vantrelo-skills" / "stale.txt", "from an earlier start");

  auto root = lay_out_skills(dir.path(), {skill});
  ASSERT_TRUE(root.ok()) << root.error();
  ASSERT_TRUE(root->has_value());
  EXPECT_EQ(**root, dir.path() / "vantrelo-skills");
  auto plugin = read_file(**root / "plugin.json");
  // The length is pinned beside the constant, so an accidental edit of kPluginJson fails here even
  // though the next comparison would still hold.
  EXPECT_EQ(plugin.size(), 95u);
  EXPECT_EQ(plugin, kPluginJson);
  auto folder = **root / "skills" / "search-notes";
  // The description is written as a quoted one-line value: its quotes are escaped and its line
  // break becomes a space, so it cannot break the header.
  EXPECT_EQ(read_file(folder / "SKILL.md"),
            "---\nname: search-notes\ndescription: \"Finds \\\"prior art\\\" fast\"\n---\n\nBody text\n");
  EXPECT_EQ(read_file(folder / "Notes.md"), "first");
  EXPECT_EQ(read_file(folder / "docs" / "ref.md"), "reference");
  // Counting files catches a skipped asset that was written inside the folder under some altered
  // name.
  std::size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 3u);  // SKILL.md, Notes.md, docs/ref.md
  EXPECT_FALSE(fs::exists(**root / "stale.txt"));
  struct stat info {};
  ASSERT_EQ(::stat((**root / "plugin.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // No skills is a success without a value, and it also removes the root left by the call before.
  auto none = lay_out_skills(dir.path(), {});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_FALSE(fs::exists(dir.path() / "vantrelo-skills"));

  // Unlike a bad asset path, which is skipped, a bad skill name fails the whole call, since it
  // would become a folder name.
  auto bad = lay_out_skills(dir.path(), {SkillFile{"../up", "d", "b", {}}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid path segment: ../up");
}

// An agent may leave links in its folder; the program's later writes never follow them.
TEST(SessionFiles, LinksInTheSessionFolderAreRefused) {
  TestDir dir;
  const fs::path outside = dir.path() / "outside";
  write_file(outside / "target", "the user's file");
  const fs::path sessions = dir.path() / "sessions";
  const fs::path folder = sessions / "w1";
  fs::create_directories(folder);
  const std::string refused = ": refusing to follow a symbolic link";

  // claude_args writes mcp.json on its way, so the refused write comes back as its own error and
  // no arguments are returned.
  fs::create_symlink(outside / "target", folder / "mcp.json");
  AgentSpawn spawn;
  spawn.session_id = "s1";
  spawn.mcp_config = R"({"mcpServers":{}})";
  auto args = claude_args(spawn, folder, "/media", std::nullopt);
  ASSERT_FALSE(args.ok());
  EXPECT_EQ(args.error(), "could not write " + (folder / "mcp.json").string() + refused);

  fs::create_symlink(outside / "target", folder / "last-used");
  auto stamp = write_last_used(folder);
  ASSERT_FALSE(stamp.ok());
  EXPECT_EQ(stamp.error(), "could not write " + (folder / "last-used").string() + refused);

  // Here the link stands in for a directory, so the refusal comes when the folder is created,
  // before the attachment's name matters.
  fs::create_symlink(outside, folder / "attachments");
  auto attached = write_agent_attachment(sessions, "w1", "body", std::string("a.txt"));
  ASSERT_FALSE(attached.ok());
  EXPECT_EQ(attached.error(), "could not create attachments directory" + refused);

  // The session folder itself, and a folder on the way to a skill file.
  fs::create_symlink(outside, sessions / "w2");
  // system-prompt.txt does not exist behind the link; the refusal is for the session folder on the
  // way to it, not for the last path component.
  auto through_folder = write_session_file(sessions / "w2" / "system-prompt.txt", "x");
  ASSERT_FALSE(through_folder.ok());
  EXPECT_EQ(through_folder.error(), "could not write " + (sessions / "w2" / "system-prompt.txt").string() + refused);
  fs::create_directories(folder / "vantrelo-skills" / "skills");
  // The folders are first made properly, then the empty last one is swapped for a link.
  // write_below must therefore check the folders at write time and cannot rely on their earlier
  // creation.
  auto made = create_folders_below(folder, fs::path("vantrelo-skills") / "skills" / "s");
  ASSERT_TRUE(made.ok()) << made.error();
  fs::remove(folder / "vantrelo-skills" / "skills" / "s");
  fs::create_symlink(outside, folder / "vantrelo-skills" / "skills" / "s");
  auto below = write_below(folder, fs::path("vantrelo-skills") / "skills" / "s" / "SKILL.md", "x");
  ASSERT_FALSE(below.ok());
  EXPECT_EQ(below.error(), "could not write " + (folder / "vantrelo-skills/skills/s/SKILL.md").string() + refused);

  // The skills root is rebuilt: a link in its place goes, what it named stays.
  fs::remove_all(folder / "vantrelo-skills");
  // With links refused elsewhere, this one is replaced: the new root must be a real directory, and
  // removing the old one must delete the link without descending into `outside`.
  fs::create_symlink(outside, folder / "vantrelo-skills");
  auto skills = lay_out_skills(folder, {SkillFile{"s", "d", "b", {}}});
  ASSERT_TRUE(skills.ok()) << skills.error();
  EXPECT_FALSE(fs::is_symlink(folder / "vantrelo-skills"));

  EXPECT_EQ(read_file(outside / "target"), "the user's file");
  // The single entry is `target`. A higher count would mean that one of the writes above had gone
  // through a link.
  std::size_t outside_entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(outside)) ++outside_entries;
  EXPECT_EQ(outside_entries, 1u);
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
  // These positions pin the fixed part, which comes before anything the spawn chooses. The empty
  // string at 14 is the value of --setting-sources and must stay an argument of its own; dropping
  // it would shift those after it.
  EXPECT_EQ((*args)[0], "-p");
  EXPECT_EQ((*args)[13], "--setting-sources");
  EXPECT_EQ((*args)[14], "");
  EXPECT_EQ((*args)[16].size(), 53u);
  EXPECT_EQ((*args)[23], "/media");
  std::vector<std::string> tail(args->begin() + kFixedClaudeArgs, args->end());
  const auto prompt = (dir.path() / "system-prompt.txt").string();
  const auto mcp = (dir.path() / "mcp.json").string();
  // The prompt and MCP configuration appear as file paths, not as text, and the tools are joined
  // into one comma-separated argument.
  EXPECT_EQ(tail, (std::vector<std::string>{"--session-id", spawn.session_id, "--model", "opus",
                                            "--system-prompt-file", prompt, "--strict-mcp-config", "--mcp-config",
                                            mcp, "--plugin-dir", skills.string(), "--allowedTools", "Read,Grep",
                                            "--permission-mode", "plan"}));
  EXPECT_EQ(read_file(prompt), "Be brief.");
  EXPECT_EQ(read_file(mcp), R"({"mcpServers":{}})");

  // Resuming replaces --session-id by --resume with the conversation's id. Options left unset add
  // nothing, so the tail is just these two arguments.
  AgentSpawn resumed;
  resumed.session_id = "s";
  resumed.resume = "conv-1";
  auto plain = claude_args(resumed, dir.path(), "/media", std::nullopt);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(std::vector<std::string>(plain->begin() + kFixedClaudeArgs, plain->end()),
            (std::vector<std::string>{"--resume", "conv-1"}));
}

TEST(CodexAdditions, ProjectEntryQuotesTheFolder) {
  // The folder is a quoted key in an inline table, so its quote and backslash each get a backslash
  // before them.
  EXPECT_EQ(codex_project_override("/tmp/a\"b\\c"), R"(projects={"/tmp/a\"b\\c"={trust_level="trusted"}})");
}

TEST(CodexAdditions, SwitchesOffOnlyPlainUnconfiguredServers) {
  TestDir dir;
  // Of the four servers, "two words" is left alone because its name needs quoting, and `mine`
  // because the arguments already configure it. The other two come out as alpha, then search,
  // although the file lists search first.
  write_file(dir.path() / "config.toml",
             "[mcp_servers.search]\ncommand = \"a\"\n[mcp_servers.\"two words\"]\ncommand = \"b\"\n"
             "[mcp_servers.mine]\ncommand = \"c\"\n[mcp_servers.alpha]\ncommand = \"d\"\n");
  std::vector<std::string> args{"-c", "mcp_servers.mine.command=\"x\""};
  append_codex_additions(args, "/s/w1", dir.path());
  EXPECT_EQ(args, (std::vector<std::string>{"-c", "mcp_servers.mine.command=\"x\"", "-c",
                                            R"(projects={"/s/w1"={trust_level="trusted"}})", "-c",
                                            "mcp_servers.alpha.enabled=false", "-c",
                                            "mcp_servers.search.enabled=false"}));

  // An unclosed table header makes the file unreadable as TOML. The project entry is still added,
  // as "-c" and its value, but no server is switched off.
  write_file(dir.path() / "config.toml", "[mcp_servers.search\n");
  std::vector<std::string> broken;
  append_codex_additions(broken, "/s/w1", dir.path());
  EXPECT_EQ(broken.size(), 2u);
}

}  // namespace
}  // namespace commands::agent
