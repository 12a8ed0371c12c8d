/*
 * Checks by example that a path segment is one or more ASCII letters, digits, hyphens or
 * underscores, and that a refusal is an io error repeating the input.
 */
#include "store/common/path_segment.h"

#include <gtest/gtest.h>

namespace {

TEST(PathSegment, AcceptsPlainIdsAndRejectsEverythingElse) {
  for (const char* ok : {"a", "Z9", "k17abc_DEF-123", "-", "_", "--"}) {
    EXPECT_TRUE(store::check_path_segment(ok).ok()) << ok;
  }
  for (const char* bad : {"", ".", "..", "a.b", "a/b", "a\\b", "a b", "..\\x", "caf\xC3\xA9",
                          "\xEF\xBC\x8F" /* fullwidth solidus */, "a\n", "a:b"}) {
    auto result = store::check_path_segment(bad);
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error(), store::StoreError::io(std::string("invalid path segment: ") + bad));
  }
}

TEST(PathSegment, RejectsEmbeddedNul) {
  // The explicit length keeps the bytes after the NUL; a view of the bare literal would end at the
  // valid "ab".
  EXPECT_FALSE(store::check_path_segment(std::string_view("ab\0cd", 5)).ok());
}

}  // namespace
