/*
 * Exercises base::Result through three helpers: one that gives a value or an error, one that
 * chains two such calls, and one with no value at all. The tests read both sides, map each of
 * them, and check that reading the wrong side ends the process.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

base::Result<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return base::Err(std::string("not a digit"));
  return c - '0';
}

base::Result<int, std::string> sum_two(char a, char b) {
  // TRY_ASSIGN leaves sum_two with the callee's error as soon as one parse fails: for '3' and 'x',
  // x becomes 3, the second parse fails and the addition is never reached.
  TRY_ASSIGN(int x, parse_digit(a));
  TRY_ASSIGN(int y, parse_digit(b));
  return x + y;
}

base::Result<void, std::string> check(bool good) {
  if (!good) return base::Err(std::string("bad"));
  return base::Ok();
}

TEST(Result, ValueErrorAndEarlyReturn) {
  EXPECT_EQ(*sum_two('3', '4'), 7);
  auto failed = sum_two('3', 'x');
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "not a digit");
  EXPECT_TRUE(check(true).ok());
  EXPECT_EQ(check(false).error(), "bad");
}

TEST(Result, MoveOnlyValuesAndMapping) {
  base::Result<std::unique_ptr<int>, std::string> r = std::make_unique<int>(5);
  // The unique_ptr can only be moved, so map has to be called on an rvalue Result: the pointer to
  // 5 goes into the lambda and a plain 10 comes out.
  auto doubled = std::move(r).map([](std::unique_ptr<int> p) { return *p * 2; });
  EXPECT_EQ(*doubled, 10);
  base::Result<int, int> e = base::Err(3);
  auto text = std::move(e).map_error([](int code) { return std::to_string(code); });
  EXPECT_EQ(text.error(), "3");
}

// Misuse ends the process with a message; the same holds in release builds
// (result_release_test.cpp).
TEST(ResultDeathTest, ReadingTheWrongSideAbortsWithAMessage) {
  base::Result<int, std::string> failed = base::Err(std::string("no"));
  // EXPECT_DEATH runs the statement in a child process, so this test goes on afterwards. The
  // pattern is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH((void)failed.value(), "base::Result: value\\(\\) of an error");
  EXPECT_DEATH((void)*failed, "value\\(\\) of an error");
  base::Result<int, std::string> good = 1;
  EXPECT_DEATH((void)good.error(), "base::Result: error\\(\\) of a value");
  EXPECT_DEATH(check(false).value(), "value\\(\\) of an error");
  EXPECT_DEATH((void)check(true).error(), "error\\(\\) of a value");
}

}  // namespace
