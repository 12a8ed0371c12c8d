// The heading stage's candidate line texts.
#include "folioscan/markdown/heading/heading_routines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace folioscan::markdown::heading {
namespace {

TEST(HeadingRoutines, CandidateLineTexts) {
  const std::vector<std::string> rendered{"  Introduction ", "Methods", "Introduction"};
  auto texts = candidate_line_texts({0, 2, 1, 0},
                                                       [&](std::size_t line) { return rendered.at(line); });
  EXPECT_EQ(texts, (std::set<std::string>{"Introduction", "Methods"}));
  EXPECT_TRUE(candidate_line_texts({}, [](std::size_t) { return std::string("x"); }).empty());
}

}  // namespace
}  // namespace folioscan::markdown::heading
