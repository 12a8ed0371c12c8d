/*
 * Checks the JSON text writer against fixed texts, against nlohmann's dump and by reading its
 * output back. Floats get the closest look: a table fixes their layout, and random doubles must
 * survive writing and parsing bit for bit. Invalid UTF-8 must come back as an error value, both in
 * a text and in a key. The size counted without writing is held against the text actually written.
 */
#include "base/json/json_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "base/json/json_value_reader.h"

namespace {

using Json = nlohmann::ordered_json;

std::string float_text(double value) {
  std::string out;
  base::json::append_float(value, out);
  return out;
}

TEST(JsonWriter, CompactWithKeysInTheirOrder) {
  Json v = Json::object();
  v["zeta"] = 1;
  v["alpha"] = Json::array({true, nullptr, -3, 18446744073709551615ull, "x"});
  v["mid"] = Json::object();
  auto text = base::json::write_compact(v);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"zeta":1,"alpha":[true,null,-3,18446744073709551615,"x"],"mid":{}})");
  // The sorted kind writes its keys sorted, as it holds them.
  nlohmann::json sorted = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(*base::json::write_compact(sorted), R"({"a":2,"b":1})");
  EXPECT_EQ(*base::json::write_compact(Json()), "null");
}

TEST(JsonWriter, FloatsAreShortestAndNotFiniteIsNull) {
  // The rows fix where plain digits give way to an exponent: 1e15 is written out and 1e16 is not,
  // 1e-5 is written out and 1.25e-6 is not.
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {3.0, "3.0"},
      {0.1, "0.1"},
      {2.5, "2.5"},
      {-1.5e-7, "-1.5e-7"},
      {1e-5, "0.00001"},
      {1.25e-6, "1.25e-6"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e300, "1.5e300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      // nlohmann's own printer gives 17 digits for this one
      {-8.48162069870304e+18, "-8.48162069870304e18"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.value;
  EXPECT_EQ(*base::json::write_compact(Json::array({std::nan(""), 1.0, INFINITY})), "[null,1.0,null]");
}

TEST(JsonWriter, RandomFloatsReadBackExactly) {
  std::mt19937_64 rng(20261215);
  for (int i = 0; i < 200000; ++i) {
    // Random bits rather than random numbers reach all exponents, subnormals included; about one
    // pattern in 2048 is NaN or infinite and is left out.
    uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    std::string text = float_text(x);
    double back = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(ec, std::errc()) << text;
    ASSERT_EQ(ptr, text.data() + text.size()) << text;
    // Comparing bytes also tells -0.0 from 0.0, which == would not.
    ASSERT_EQ(std::memcmp(&back, &x, sizeof x), 0) << text;
    // Valid JSON that our strict reader takes as a float of the same value.
    auto parsed = base::json::read_json_value(text);
    ASSERT_TRUE(parsed.ok()) << text;
    ASSERT_TRUE(parsed->is_number_float()) << text;
    ASSERT_EQ(parsed->get<double>(), x) << text;
  }
}

TEST(JsonWriter, EscapesTextsAndRefusesInvalidUtf8) {
  Json v = std::string("q\"b\\ \n\t\x01\x1f\x7f \xc3\xa9 \xf0\x9f\x98\x80 /");
  EXPECT_EQ(*base::json::write_compact(v), "\"q\\\"b\\\\ \\n\\t\\u0001\\u001f\x7f \xc3\xa9 \xf0\x9f\x98\x80 /\"");
  Json bad = Json::object();
  bad["ok"] = "fine";
  bad["k"] = std::string("ab\xff");
  auto r = base::json::write_compact(bad);
  ASSERT_FALSE(r.ok());
  // The index counts within the text itself: a is 0, b is 1, the bad byte is 2.
  EXPECT_EQ(r.error(), "invalid UTF-8 byte at index 2: 0xFF");
  Json bad_key = Json::object();
  bad_key[std::string("\xc0\x80")] = 1;
  EXPECT_FALSE(base::json::write_compact(bad_key).ok());
}

// The size found without writing is the size written, for every kind of byte.
TEST(JsonWriter, EscapedSizeIsWhatTheWriterWrites) {
  // The length is given because a C string would end at the leading NUL; the four bytes take 6 + 6
  // + 6 + 1 characters once escaped.
  const std::string texts[] = {"", "plain", "q\"b\\ \n\t\r\b\f", std::string("\x00\x01\x1f\x7f", 4),
                               "\xc3\xa9 \xf0\x9f\x98\x80 /"};
  for (const auto& text : texts) {
    std::string written;
    ASSERT_TRUE(base::json::append_json_string(text, written).ok());
    EXPECT_EQ(base::json::json_escaped_size(text) + 2, written.size()) << written;  // + the quotes
  }
}

TEST(JsonWriter, AgreesWithTheLibraryOutsideFloats) {
  const char* text = R"({"a":[1,-2,"\u0000é",{"b":null,"c":[[],{}]}],"d":false,"e":"\"\\/"})";
  Json v = Json::parse(text);
  // The text holds no floats, whose layout differs between the two writers.
  EXPECT_EQ(*base::json::write_compact(v), v.dump());
}

}  // namespace
