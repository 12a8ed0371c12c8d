/*
 * Pins three JSON helpers: turning a number into a double or a 64-bit integer, comparing two
 * values loosely, and collecting a list's strings. Inputs are nlohmann ordered_json values, which
 * keep unsigned, signed and floating point numbers apart, so 2 and 2.0 reach the helpers as
 * different kinds. The first two tests run tables through one loop and then add cases that do not
 * fit the rows, such as NaN or objects of a hundred members.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/json/loosely_equal.h"
#include "base/json/number_conversions.h"

namespace {

using Json = nlohmann::ordered_json;

Json parse(const char* text) { return Json::parse(text); }

TEST(NumberConversions, Table) {
  struct Case {
    Json number;
    double f64;
    // Out of range values clamp and fractions are cut toward zero: 2.9 gives 2, -2.9 gives -2,
    // 1e300 gives the largest int64.
    int64_t saturating;
    // Zero for each floating point row, even -9223372036854775808.0, which int64 could hold, and
    // for the unsigned value past the largest int64.
    int64_t strict;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const Case cases[] = {
      {Json(uint64_t{5}), 5.0, 5, 5},
      {Json(uint64_t{9223372036854775807u}), 9223372036854775807.0, kMax, kMax},
      {Json(uint64_t{9223372036854775808u}), 9223372036854775808.0, kMax, 0},
      {Json(int64_t{-7}), -7.0, -7, -7},
      {Json(kMin), -9223372036854775808.0, kMin, kMin},
      {Json(2.9), 2.9, 2, 0},
      {Json(-2.9), -2.9, -2, 0},
      {Json(1e300), 1e300, kMax, 0},
      {Json(-1e300), -1e300, kMin, 0},
      {Json(9223372036854775808.0), 9223372036854775808.0, kMax, 0},
      {Json(-9223372036854775808.0), -9223372036854775808.0, kMin, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::json::number_to_f64(c.number), c.f64) << c.number.dump();
    EXPECT_EQ(base::json::number_to_i64_saturating(c.number), c.saturating) << c.number.dump();
    EXPECT_EQ(base::json::number_to_i64_strict(c.number), c.strict) << c.number.dump();
  }
  EXPECT_EQ(base::json::f64_to_i64_saturating(std::nan("")), 0);
}

TEST(LooselyEqual, Table) {
  struct Case {
    const char* a;  // nullptr: absent
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {nullptr, nullptr, true},
      {nullptr, "null", true},
      {"null", nullptr, true},
      {nullptr, "0", false},
      {"2", "2.0", true},
      {"-1", "-1.0", true},
      {"\"2\"", "2", false},
      {"[1]", "[1,null]", false},
      {"[1,[2.0]]", "[1.0,[2]]", true},
      {R"({"a":null})", "{}", true},
      {R"({"a":1,"b":2})", R"({"b":2.0,"a":1})", true},
      {R"({"a":1})", R"({"a":1,"b":false})", false},
      {"true", "true", true},
      {"true", "1", false},
      {"\"abc\"", "\"abd\"", false},
  };
  for (const auto& c : cases) {
    // An absent side is passed as a null pointer below; the empty Json only fills the variable.
    Json a = c.a ? parse(c.a) : Json();
    Json b = c.b ? parse(c.b) : Json();
    EXPECT_EQ(base::json::loosely_equal(c.a ? &a : nullptr, c.b ? &b : nullptr), c.equal)
        << (c.a ? c.a : "absent") << " vs " << (c.b ? c.b : "absent");
  }
  EXPECT_FALSE(base::json::loosely_equal_members_differ(parse(R"({"a":null,"n":3})"), parse(R"({"n":3.0})")));
  EXPECT_TRUE(base::json::loosely_equal_members_differ(parse(R"({"a":1})"), parse(R"({"b":1})")));
  // Large objects go through the index with the same answers.
  Json big_a = Json::object(), big_b = Json::object();
  // big_b gets its keys from k99 down to k0 and holds doubles, so neither order nor number kind
  // may count.
  for (int i = 0; i < 100; ++i) {
    big_a["k" + std::to_string(i)] = i;
    big_b["k" + std::to_string(99 - i)] = static_cast<double>(99 - i);
  }
  EXPECT_FALSE(base::json::loosely_equal_members_differ(big_a, big_b));
  big_b["k50"] = "x";
  EXPECT_TRUE(base::json::loosely_equal_members_differ(big_a, big_b));
}

TEST(CollectStrings, OrNone) {
  // An empty list gives an empty vector; a non-string element or a value that is no list gives
  // nullopt instead of a partial result.
  EXPECT_EQ(base::json::collect_strings_or_none(parse(R"(["a","b"])")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(base::json::collect_strings_or_none(parse("[]")), std::vector<std::string>{});
  EXPECT_EQ(base::json::collect_strings_or_none(parse(R"(["a",1,"b"])")), std::nullopt);
  EXPECT_EQ(base::json::collect_strings_or_none(parse(R"({"a":"b"})")), std::nullopt);
}

}  // namespace
