// Command bodies: one JSON value, nesting bounded before anything walks it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json/command_body.h"

namespace {

using Json = nlohmann::ordered_json;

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

namespace {

namespace json = base::json;

// A body handed over in pieces of `piece` bytes, the way a request stream gives it.
json::BodyPieces pieces_of(const std::string& text, std::size_t piece) {
  auto at = std::make_shared<std::size_t>(0);
  return [&text, piece, at](char* buffer, std::size_t capacity) -> base::Result<std::size_t, std::string> {
    const std::size_t n = std::min({piece, capacity, text.size() - *at});
    std::copy_n(text.data() + *at, n, buffer);
    *at += n;
    return n;
  };
}

std::filesystem::path spool_test_dir() {
  auto dir = std::filesystem::temp_directory_path() / ("vantrelo-spool-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::uint8_t> spooled_contents(const json::SpooledList& list) {
  std::vector<std::uint8_t> bytes(list.size);
  EXPECT_EQ(*list.file.read_at(0, bytes), bytes.size());
  return bytes;
}

// The tests' spool length, and a list long enough to be spooled.
constexpr std::size_t kTestSpoolLength = json::kMinByteListLength;
constexpr std::size_t kSpooledLength = kTestSpoolLength + 3;

json::BodyReading spooling_into(const std::filesystem::path& dir, std::uint64_t max_bytes = UINT64_MAX) {
  return {max_bytes, dir, kTestSpoolLength};
}

std::string spooled_byte_list_text(const std::string& after = "") {
  std::string text = "[";
  text.reserve(kSpooledLength * 4 + after.size() + 2);
  for (std::size_t i = 0; i < kSpooledLength; ++i) {
    if (i) text += ',';
    text += std::to_string((i * 7) % 256);
  }
  return text + after + "]";
}

}  // namespace

// Read in pieces of any size, a body is the value the whole text gives.
TEST(CommandBodyStream, PiecesOfAnySizeReadAsTheWholeText) {
  const std::string texts[] = {
      R"({"a":[1,2,3],"b":{"c":"d\u00e9"},"n":-1.5e3})",
      R"({"b":)" + byte_list(json::kMinByteListLength) + R"(,"z":true})",
      R"(  [1, "x", null]  )",
  };
  for (const auto& text : texts) {
    const auto whole = json::parse_command_body(text);
    ASSERT_TRUE(whole.ok());
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, text.size()}) {
      auto body = json::read_command_body(pieces_of(text, piece), {});
      ASSERT_TRUE(body.ok()) << body.error().text;
      EXPECT_EQ(body->value, *whole) << piece;
      EXPECT_TRUE(body->spooled.empty());
    }
  }
}

// A byte list past the spool length goes into an unnamed file as it is read; the
// members around it read as usual and no file is left under a name.
TEST(CommandBodyStream, ALongByteListIsSpooledToAFile) {
  const auto dir = spool_test_dir();
  const std::string text = R"({"a":1,"bytes":)" + spooled_byte_list_text() + R"(,"z":"x"})";
  auto body = json::read_command_body(pieces_of(text, 4093), spooling_into(dir));
  ASSERT_TRUE(body.ok()) << body.error().text;
  ASSERT_EQ(body->spooled.size(), 1u);
  EXPECT_EQ(json::spooled_list_index(body->value["bytes"]), 0u);
  EXPECT_EQ(body->value["a"], 1);
  EXPECT_EQ(body->value["z"], "x");
  const auto& list = *body->spooled[0];
  EXPECT_FALSE(list.fault);
  ASSERT_EQ(list.size, kSpooledLength);
  const auto bytes = spooled_contents(list);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != (i * 7) % 256) {
      ADD_FAILURE() << "byte " << i;
      break;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // Without a spool folder the list stays in memory as its bytes.
  auto kept = json::read_command_body(pieces_of(text, 4093), {UINT64_MAX, std::nullopt, kTestSpoolLength});
  ASSERT_TRUE(kept.ok());
  EXPECT_TRUE(kept->spooled.empty());
  EXPECT_EQ(kept->value["bytes"].get_binary().size(), kSpooledLength);
  std::filesystem::remove_all(dir);
}

// Malformed and hostile bodies: each fails with its own kind, or, for a spooled list
// that turns out not to be bytes, keeps the first element that is no byte as the
// list's fault and skips the rest of the list, however it nests.
TEST(CommandBodyStream, MalformedBodies) {
  const auto dir = spool_test_dir();
  const std::string list = spooled_byte_list_text();
  const std::string open_list = list.substr(0, list.size() - 1);
  struct Case {
    std::string name;
    std::string text;
    std::optional<json::BodyFault> fault;  // none: read, with `element` as the list's fault
    Json element;
    std::uint64_t max_bytes = UINT64_MAX;
  };
  const Case cases[] = {
      {"string", R"({"bytes":)" + open_list + R"(,"x",1,2],"k":2})", std::nullopt, "x"},
      {"over 255", R"({"bytes":)" + open_list + R"(,256],"k":2})", std::nullopt, 256},
      {"negative", R"({"bytes":)" + open_list + R"(,-1,3],"k":2})", std::nullopt, -1},
      {"fraction", R"({"bytes":)" + open_list + R"(,1.5],"k":2})", std::nullopt, 1.5},
      {"null", R"({"bytes":)" + open_list + R"(,null],"k":2})", std::nullopt, nullptr},
      {"nested list", R"({"bytes":)" + open_list + R"(,[1,[2,{"a":[3]}]],4],"k":2})", std::nullopt, Json::array()},
      {"object", R"({"bytes":)" + open_list + R"(,{"a":[1,2]},5],"k":2})", std::nullopt, Json::object()},
      {"cut short", R"({"bytes":)" + open_list + ",", json::BodyFault::NotJson, nullptr},
      {"unclosed", R"({"bytes":)" + list, json::BodyFault::NotJson, nullptr},
      {"trailing text", R"({"bytes":)" + list + "} x", json::BodyFault::NotJson, nullptr},
      {"bad number", R"({"bytes":)" + open_list + ",01]}", json::BodyFault::NotJson, nullptr},
      {"too deep", R"({"bytes":)" + open_list + "," + arrays(200) + "]}", json::BodyFault::TooDeep, nullptr},
      {"too large", R"({"bytes":)" + list + "}", json::BodyFault::TooLarge, nullptr, list.size()},
  };
  for (const auto& c : cases) {
    auto body = json::read_command_body(pieces_of(c.text, 65536), spooling_into(dir, c.max_bytes));
    if (c.fault) {
      ASSERT_FALSE(body.ok()) << c.name;
      EXPECT_EQ(body.error().fault, *c.fault) << c.name << ": " << body.error().text;
      EXPECT_FALSE(body.error().text.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(body.ok()) << c.name << ": " << body.error().text;
    ASSERT_EQ(body->spooled.size(), 1u) << c.name;
    EXPECT_EQ(body->spooled[0]->fault, c.element) << c.name;
    EXPECT_EQ(body->spooled[0]->size, kSpooledLength) << c.name;
    EXPECT_EQ(body->value["k"], 2) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

TEST(CommandBodyStream, ReadAndSpoolFailuresAreUnreadable) {
  auto failing = [](char*, std::size_t) -> base::Result<std::size_t, std::string> {
    return base::Err(std::string("the peer went away"));
  };
  auto broken = json::read_command_body(failing, {});
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().fault, json::BodyFault::Unreadable);
  EXPECT_EQ(broken.error().text, "the peer went away");

  const std::string text = R"({"bytes":)" + spooled_byte_list_text() + "}";
  auto nowhere = json::read_command_body(pieces_of(text, 65536), spooling_into("/nonexistent/spool"));
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error().fault, json::BodyFault::Unreadable);
  EXPECT_NE(nowhere.error().text.find("could not be spooled"), std::string::npos) << nowhere.error().text;
}
