/*
 * Pins down the text rules for workspace keys, attachment names and hyphenated UUIDs, mostly as
 * tables or short lists of inputs with the expected answer. One test goes further and writes
 * attachments under a temporary directory, where the key and name rules meet: the key names a
 * folder and the content helps to decide the file.
 */
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "commands/agent/attachments.h"
#include "commands/agent/text_filters.h"

namespace commands::agent {
namespace {

TEST(WorkspaceKey, AcceptsLettersDigitsAndHyphensUpTo64Bytes) {
  struct Case {
    std::string key;
    bool valid;
  };
  // Length counts in bytes: 64 pass, 65 fail. The empty key, dots, slashes, underscores and
  // letters outside ASCII are refused too.
  const Case cases[] = {
      {"w1", true},
      {"0b6f1c2e-1d2a-4c44-9f3e-2a1b3c4d5e6f", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"a_b", false},
      {"a.b", false},
      {"../x", false},
      {"caf\xc3\xa9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_workspace_key(c.key), c.valid) << c.key;
}

TEST(AttachmentName, CleansAndShortensKeepingShortExtensions) {
  struct Case {
    std::string proposed;
    std::string stored;
  };
  const std::string stem(91, 'n');  // 91 + ".abcdefgh" = 100 bytes
  // The long rows are 100 bytes and must end at 64. With the 9-byte ".abcdefgh" kept, 55 bytes
  // remain for the stem; a 20-letter extension or a bare final dot is given up, and the stem fills
  // all 64.
  const Case cases[] = {
      {"my file (1).pdf", "myfile1.pdf"},
      {"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "file"},  // Cyrillic only
      {"...", "..."},
      {"a/b\\c:d", "abcd"},
      {stem + ".abcdefgh", std::string(55, 'n') + ".abcdefgh"},
      {std::string(79, 'n') + "." + std::string(20, 'e'), std::string(64, 'n')},
      {std::string(99, 'n') + ".", std::string(64, 'n')},
      {std::string(100, 'n'), std::string(64, 'n')},
  };
  for (const auto& c : cases) {
    auto name = attachment_name(c.proposed);
    EXPECT_EQ(name, c.stored) << c.proposed;
    EXPECT_LE(name.size(), kMaxAttachmentNameBytes);
  }
}

TEST(AttachmentName, StartsWithTheContentHash) {
  // SHA-256("abc") begins ba7816bf.
  EXPECT_EQ(stored_attachment_name("abc", std::string("my file (1).pdf")), "ba7816bf-myfile1.pdf");
  EXPECT_EQ(stored_attachment_name("abc", std::nullopt), "ba7816bf-file");
  EXPECT_NE(stored_attachment_name("abd", std::string("x.pdf")), stored_attachment_name("abc", std::string("x.pdf")));
}

TEST(AttachmentWrite, SameBytesSamePathOtherBytesOtherFile) {
  auto root = std::filesystem::temp_directory_path() / ("attachments-" + std::to_string(::getpid()));
  // A directory left by an earlier process with the same id would otherwise mix into this run.
  std::filesystem::remove_all(root);
  auto first = write_agent_attachment(root, "w1", "abc", std::string("a.txt"));
  auto again = write_agent_attachment(root, "w1", "abc", std::string("a.txt"));
  auto other = write_agent_attachment(root, "w1", "xyz", std::string("a.txt"));
  ASSERT_TRUE(first.ok() && again.ok() && other.ok());
  EXPECT_EQ(*first, *again);
  EXPECT_NE(*first, *other);
  EXPECT_EQ(std::filesystem::path(*first).parent_path(), root / "w1" / "attachments");
  auto refused = write_agent_attachment(root, "w_1", "abc", std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "invalid workspace key: w_1");
  std::filesystem::remove_all(root);
}

TEST(HyphenatedUuid, NeedsTheFiveGroups) {
  EXPECT_TRUE(is_hyphenated_uuid("0b6f1c2e-1d2a-4c44-9f3e-2a1b3c4d5e6f"));
  EXPECT_TRUE(is_hyphenated_uuid("0B6F1C2E-1D2A-4C44-9F3E-2A1B3C4D5E6F"));
  EXPECT_FALSE(is_hyphenated_uuid("0b6f1c2e-1d2a-4c44-9f3e-2a1b3c4d5e6"));
  // Still 36 characters long, so only the missing first hyphen can make it fail.
  EXPECT_FALSE(is_hyphenated_uuid("0b6f1c2e11d2a-4c44-9f3e-2a1b3c4d5e6f"));
  EXPECT_FALSE(is_hyphenated_uuid("zb6f1c2e-1d2a-4c44-9f3e-2a1b3c4d5e6f"));
}

}  // namespace
}  // namespace commands::agent
