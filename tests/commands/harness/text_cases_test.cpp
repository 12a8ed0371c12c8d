// Tables of the harness's text readers: version words, the install record, terminal
// output of the sign-in and the text filters.
#include <gtest/gtest.h>

#include "base/text/slugify.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/login_text.h"

namespace commands::harness {
namespace {

TEST(ParseVersion, FirstWordWithThreeNumbers) {
  struct Case {
    const char* text;
    std::optional<VersionTriple> expected;
  };
  const Case cases[] = {
      {"2.1.321 (Claude Code)", VersionTriple{2, 1, 321}},
      {"codex-cli 0.159.2", VersionTriple{0, 159, 2}},
      {"2.1.321.7", VersionTriple{2, 1, 321}},
      {"+2.+1.+321", VersionTriple{2, 1, 321}},
      {"\t\n 0.0.0\n", VersionTriple{0, 0, 0}},
      {"v2.1.321 then 3.4.5", VersionTriple{3, 4, 5}},
      {"2.1.321-beta", std::nullopt},
      {"v2.1.321", std::nullopt},
      {"2.1", std::nullopt},
      {"2..1", std::nullopt},
      {"-2.1.3", std::nullopt},
      {"4294967296.1.1", std::nullopt},
      {"4294967295.1.1", VersionTriple{4294967295u, 1, 1}},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.expected) << c.text;
}

// The record holds the package version and then, optionally, the size of the binary. When there is
// a record, the version the program reports is not consulted, even if it is the pinned one.
TEST(IsPinnedBuild, RecordDecidesBeforeTheReportedVersion) {
  struct Case {
    std::optional<std::string> record;
    std::optional<std::string> reported;
    HarnessKind kind;
    bool expected;
  };
  // Taking the versions from the package keeps the record rows right when the pin moves. The
  // reported versions below are written out and have to be changed by hand.
  const std::string claude = harness_package(HarnessKind::Claude).version;
  const std::string codex = harness_package(HarnessKind::Codex).version;
  const Case cases[] = {
      {codex, std::nullopt, HarnessKind::Codex, true},                  // no size: any size
      {codex + " abc", std::nullopt, HarnessKind::Codex, true},         // size not a number
      {codex + " 1000", std::nullopt, HarnessKind::Codex, true},
      {codex + " 1001", std::nullopt, HarnessKind::Codex, false},       // one byte off
      {codex + "  1000\n", std::nullopt, HarnessKind::Codex, true},     // any white space
      {codex + " +1000 extra", std::nullopt, HarnessKind::Codex, true},
      {"", std::nullopt, HarnessKind::Codex, false},
      {" \n", std::nullopt, HarnessKind::Codex, false},
      {"0.3.320 1000", "2.1.321", HarnessKind::Claude, false},           // the record wins
      {claude + " 1000", std::nullopt, HarnessKind::Claude, true},
      {std::nullopt, "2.1.321 (Claude Code)", HarnessKind::Claude, true},
      {std::nullopt, "2.1.320", HarnessKind::Claude, false},
      {std::nullopt, "codex-cli 0.159.2", HarnessKind::Codex, true},
      {std::nullopt, std::nullopt, HarnessKind::Claude, false},
  };
  for (const auto& c : cases) {
    auto package = harness_package(c.kind);
    // The binary is taken to be 1000 bytes long, so a recorded 1000 matches and 1001 does not.
    EXPECT_EQ(is_pinned_build(c.record, c.reported, package.version, 1000, c.kind), c.expected)
        << c.record.value_or("(none)") << " / " << c.reported.value_or("(none)");
  }
}

// The Claude package and its program are numbered apart: the record is compared with 0.3.321, the
// program's own output with 2.1.321. For Codex the two differ only by the platform suffix.
TEST(HarnessPackage, LinuxNamesVersionsAndPaths) {
  auto claude = harness_package(HarnessKind::Claude);
  EXPECT_EQ(claude.name, "@anthropic-ai%2Fclaude-agent-sdk-linux-x64");
  EXPECT_EQ(claude.version, "0.3.321");
  EXPECT_EQ(claude.binary, "claude");
  EXPECT_FALSE(claude.extract_dir);
  auto codex = harness_package(HarnessKind::Codex);
  EXPECT_EQ(codex.name, "@openai%2Fcodex");
  EXPECT_EQ(codex.version, "0.159.2-linux-x64");
  EXPECT_EQ(codex.binary, "vendor/x86_64-unknown-linux-musl/bin/codex");
  EXPECT_EQ(codex.extract_dir, std::filesystem::path("vendor/x86_64-unknown-linux-musl"));
  EXPECT_EQ(pinned_version(HarnessKind::Claude), "2.1.321");
  EXPECT_EQ(pinned_version(HarnessKind::Codex), "0.159.2");
}

TEST(LoginText, SignInAddressFromLinksAndPlainLines) {
  struct Case {
    std::string line;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"\x1b]8;;https://claude.ai/x?y=1\x07Sign in\x1b]8;;\x07", "https://claude.ai/x?y=1"},
      {"\x1b]8;; https://a.example/b \x07", "https://a.example/b"},
      {"\x1b]8;;https://a.example/only-start", "https://a.example/only-start"},
      // A link to something else falls back to the first https:// of the line.
      {"\x1b]8;;file:///x\x07 see https://b.example/c now", "https://b.example/c"},
      {"Visit https://c.example/d and paste", "https://c.example/d"},
      {"https://e.example/f\x07rest", "https://e.example/f"},
      {"https://g.example/h\xc2\xa0more", "https://g.example/h"},
      {"no address here http://plain.example", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_login_url(c.line), c.url) << c.line;
}

// A sequence opened by ESC [ runs to its first letter, and one opened by ESC ] to a BEL or ESC
// backslash; if the end never comes, the rest of the line goes too. Any other ESC takes the
// character after it along. A BEL outside a sequence stays.
TEST(LoginText, EscapesAreStripped) {
  struct Case {
    std::string line;
    std::string expected;
  };
  // The literal in the "ab" row is split in two because a hex escape takes every hex digit that
  // follows, and "cb" would be read as part of it.
  const Case cases[] = {
      {"\x1b[1mbold\x1b[0m", "bold"},
      {"\x1b]8;;https://x\x07text\x1b]8;;\x07", "text"},
      {"\x1b]0;title\x1b\\after", "after"},
      {"bell\x07 gone", "bell gone"},
      {"\x1b[2K   \x1b[33m", "   "},
      {"\x1b[12;", ""},
      {"\x1b[unterminated", "nterminated"},  // the first letter ends it
      {"a\x1b" "cb", "ab"},
      {"end\x1b", "end"},
      {"\x1b]no end", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_ansi(c.line), c.expected) << c.line;
}

TEST(TextFilters, UntilWhitespaceAndSlugify) {
  EXPECT_EQ(text_until_whitespace("https://x\x07more"), "https://x");
  EXPECT_EQ(text_until_whitespace("https://x\xc2\xa0y"), "https://x");
  EXPECT_EQ(text_until_whitespace("https://x\x1b[0m"), "https://x");
  // Leading white space is not skipped, so the result is empty.
  EXPECT_EQ(text_until_whitespace(" lead"), "");
  EXPECT_EQ(text_until_whitespace("whole"), "whole");
  // Eleven characters: two accented letters, a space and a slash each become one "-".
  EXPECT_EQ(base::text::slugify("caf\xc3\xa9 a/b\xc3\xa8xy"), "caf--a-b-xy");
  // Neighbouring replacements are not merged: the colon and the backslash give two dashes, and the
  // length stays at eight. Capitals are kept.
  EXPECT_EQ(base::text::slugify("C:\\Users"), "C--Users");
  EXPECT_EQ(base::text::slugify(""), "");
}

}  // namespace
}  // namespace commands::harness
