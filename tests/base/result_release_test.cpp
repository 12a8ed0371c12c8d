// Misuse of a Result compiled the way release builds compile it: without asserts,
// reading the wrong side must still end the process with a message, not throw or
// hand back a default. The types are this file's own, so no other test's
// instantiation (built with asserts) can stand in for these.
#ifndef NDEBUG
#define NDEBUG
#endif
#include "base/result.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReleaseValue {
  int n = 0;
};
struct ReleaseError {
  std::string why;
};

TEST(ResultDeathTest, ReleaseBuildsAbortOnMisuseToo) {
  base::Result<ReleaseValue, ReleaseError> failed = base::Err(ReleaseError{"no"});
  EXPECT_DEATH((void)failed.value().n, "base::Result: value\\(\\) of an error");
  base::Result<ReleaseValue, ReleaseError> good = ReleaseValue{1};
  EXPECT_DEATH((void)good.error().why, "base::Result: error\\(\\) of a value");
  base::Result<void, ReleaseError> done = base::Ok();
  EXPECT_DEATH((void)done.error().why, "base::Result: error\\(\\) of a value");
}

}  // namespace
