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

std::string byte_list(std::size_t length, std::string last = "") {
  std::string text = "[";
  for (std::size_t i = 0; i < length; ++i) text += (i ? "," : "") + std::to_string(i % 256);
  if (!last.empty()) text += "," + last;
  return text + "]";
}

// A long list of bytes that is one member of the outermost object is kept as its bytes;
// anything else reads exactly as nlohmann reads it, and the bytes stand for the same list.
TEST(CommandBody, LongByteListsOfArgumentsAreKeptAsBytes) {
  const std::size_t n = base::json::kMinByteListLength;
  struct Case {
    std::string text;
    bool binary;  // the member "b"
  };
  const Case cases[] = {
      {R"({"a":1,"b":)" + byte_list(n) + "}", true},
      {R"({"b":)" + byte_list(n - 1) + "}", false},
      {R"({"b":)" + byte_list(n, "256") + "}", false},
      {R"({"b":)" + byte_list(n, "-1") + "}", false},
      {R"({"b":)" + byte_list(n, "1.0") + "}", false},
      {R"({"b":)" + byte_list(n, "[1]") + "}", false},
      {R"({"b":)" + byte_list(n, R"({"x":1})") + "}", false},
      {R"({"b":)" + byte_list(n, "null") + "}", false},
      {R"({"b":{"c":)" + byte_list(n) + "}}", false},
      {R"({"b":[)" + byte_list(n) + "]}", false},
      {R"({"b":[]})", false},
  };
  for (const auto& c : cases) {
    auto parsed = base::json::parse_command_body(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text.substr(0, 40);
    EXPECT_EQ((*parsed)["b"].is_binary(), c.binary) << c.text.substr(c.text.size() - 30);
    const auto plain = nlohmann::ordered_json::parse(c.text);
    EXPECT_EQ(base::json::plain_json((*parsed)["b"]), plain["b"]) << c.text.substr(c.text.size() - 30);
    EXPECT_EQ(parsed->size(), plain.size());
  }
  // Outside an object a list is a list; stored documents never take the binary form.
  EXPECT_FALSE((*base::json::parse_command_body(byte_list(n))).is_binary());
  EXPECT_FALSE((*base::json::parse_bounded_json(R"({"b":)" + byte_list(n) + "}"))["b"].is_binary());
  auto broken = base::json::parse_command_body(R"({"b":)" + byte_list(n) + ",}");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().find("parse error"), std::string::npos) << broken.error();
}

}  // namespace
