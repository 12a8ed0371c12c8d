// The skill file path check.
#include "store/common/skill_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two limits are met exactly: 64 characters in a component and three components, 3 * 64 + 2 = 194
// characters in all. com10 and lpt0 only resemble device names.
TEST(SkillPath, AcceptsPlainRelativePathsOfUpToThreeComponents) {
  const std::string accepted[] = {
      "SKILL.md", "a", "docs/intro.md", "a/b/c.txt", "x_y-z.1.md", "con-notes.md", "com10.md", "lpt0",
      ".hidden", "a..b", std::string(64, 'a'), std::string(64, 'a') + "/" + std::string(64, 'b') + "/" + std::string(64, 'c'),
  };
  for (const auto& path : accepted) EXPECT_TRUE(store::is_safe_skill_path(path)) << path;
}

// Device names are refused in any letter case, in a folder position (prn/a.md) and before the
// first dot (aux.tar.gz).
TEST(SkillPath, RefusesEverythingElse) {
  const std::string refused[] = {
      "", "/abs.md", "a\\b.md", "a/b/c/d.md", "../x.md", "a/../b", "./a", "a//b", "a/", "a.", "a ", "a b.md",
      "caf\xC3\xA9.md", "con", "CON.md", "Lpt1.txt", "aux.tar.gz", "nul", "com9.x", "prn/a.md",
      std::string(65, 'a'), std::string(64, 'a') + "/" + std::string(64, 'b') + "/" + std::string(64, 'c') + "x/",
      std::string(201, 'a'), "a:b", "a*b",
  };
  for (const auto& path : refused) EXPECT_FALSE(store::is_safe_skill_path(path)) << path;
}

}  // namespace
