// Command bodies: one JSON value, nesting bounded before anything walks it.
#include <gtest/gtest.h>

#include <string>

#include "base/json/command_body.h"

namespace {

std::string arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(CommandBody, NestingLimit) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {arrays(127), true},
      {arrays(128), false},
      {arrays(20000), false},
      // Objects count like arrays; brackets inside strings count nothing.
      {std::string(R"({"a":)") + arrays(126) + "}", true},
      {std::string(R"({"a":)") + arrays(127) + "}", false},
      {R"({"s":")" + std::string(5000, '[') + R"("})", true},
      // An escaped quote keeps the string open over the brackets after it.
      {R"(["\"[[[[", 1])", true},
  };
  for (const auto& c : cases) {
    auto value = base::json::parse_command_body(c.text);
    EXPECT_EQ(value.ok(), c.ok) << c.text.substr(0, 40);
    if (!c.ok && !value.ok()) {
      EXPECT_EQ(value.error(), base::json::kNestingLimitText);
    }
  }
}

TEST(CommandBody, ParserErrorsAreValues) {
  auto value = base::json::parse_command_body(R"({"a":1} x)");
  ASSERT_FALSE(value.ok());
  EXPECT_FALSE(value.error().empty());
  auto parsed = base::json::parse_command_body(R"( {"b":[1,2.5,"x"],"a":null} )");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->dump(), R"({"b":[1,2.5,"x"],"a":null})");
}

}  // namespace
