// Canonical text, JSON equalities and ids.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "base/json/loosely_equal.h"
#include "store/common/new_id.h"
#include "store/localdb/json/equality.h"
#include "store/localdb/json/members.h"
#include "base/json/sorted_writer.h"

namespace {

using Json = nlohmann::ordered_json;
namespace json = store::localdb::json;

// Unwraps the result, so it suits only values that can be written. Tests that expect a refusal
// call to_sorted_string themselves and look at ok().
std::string sorted(const Json& value) { return base::json::to_sorted_string(value).value(); }

TEST(SortedWriter, CanonicalText) {
  // Json is ordered_json, which keeps insertion order, so the sorting seen here comes from the
  // writer and reaches nested objects as well.
  EXPECT_EQ(sorted(Json::parse(R"({"b":1,"a":{"d":2,"c":3}})")), R"({"a":{"c":3,"d":2},"b":1})");
  EXPECT_EQ(sorted(Json::parse(R"([{"z":null,"y":[true,false]},"x"])")), R"([{"y":[true,false],"z":null},"x"])");
  // Byte order of UTF-8 keys: upper case before lower case, multi-byte last.
  EXPECT_EQ(sorted(Json::parse(R"({"é":1,"a":2,"B":3,"_id":4})")), R"({"B":3,"_id":4,"a":2,"é":1})");
  // A float keeps its fraction, so 1.0 and the integer 1 have different canonical texts.
  EXPECT_EQ(sorted(Json(1.0)), "1.0");
  EXPECT_EQ(sorted(Json(2.5)), "2.5");
  EXPECT_EQ(sorted(Json(0.1)), "0.1");
  EXPECT_EQ(sorted(Json(-7)), "-7");
  // This is the largest unsigned 64-bit value; passing it through a signed integer or a double
  // would change the digits.
  EXPECT_EQ(sorted(Json(18446744073709551615u)), "18446744073709551615");
  EXPECT_EQ(sorted(Json(std::string("q\"\\/\b\t\n\f\r\x01\x1f é"))), R"("q\"\\/\b\t\n\f\r\u0001\u001f é")");
  // The byte 0xff occurs in no valid UTF-8 text, so the writer returns an error instead of
  // replacing it.
  auto invalid = base::json::to_sorted_string(Json(std::string("\xff")));
  EXPECT_FALSE(invalid.ok());
}

// Arrays and objects nested `levels` deep around a number.
Json nested(std::size_t levels) {
  Json value = 1;
  // Even passes wrap the value in an object and odd passes in an array, so nested(2) is [{"k":1}].
  // The number in the middle does not count as a level.
  for (std::size_t i = 0; i < levels; ++i) value = (i % 2) ? Json::array({std::move(value)}) : Json{{"k", std::move(value)}};
  return value;
}

TEST(SortedWriter, RefusesValuesDeeperThanCommandBodies) {
  EXPECT_TRUE(base::json::to_sorted_string(nested(127)).ok());
  // 128 is the first depth past the limit, and 3000 shows that far deeper values get the same
  // error instead of exhausting the stack.
  for (std::size_t levels : {128u, 3000u}) {
    auto text = base::json::to_sorted_string(nested(levels));
    ASSERT_FALSE(text.ok()) << levels;
    EXPECT_NE(text.error().find("127 levels"), std::string::npos) << text.error();
  }
}

TEST(StoredText, DeepRowFailsItsReadInsteadOfTheProcess) {
  std::string deep = std::string(20000, '[') + std::string(20000, ']');
  EXPECT_FALSE(json::parse_text(deep).ok());
  // Depth alone decides here: both texts are well-formed arrays, and 127 levels must still be
  // readable.
  std::string shallow = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(json::parse_text(shallow).ok());
}

TEST(JsonEquality, LooseAndStrict) {
  auto loose = [](const char* a, const char* b) {
    Json x = Json::parse(a), y = Json::parse(b);
    return base::json::loosely_equal(&x, &y);
  };
  Json null_value(nullptr);
  // A null pointer stands for an absent value, which loosely equals JSON null.
  EXPECT_TRUE(base::json::loosely_equal(nullptr, &null_value));
  EXPECT_TRUE(base::json::loosely_equal(nullptr, nullptr));
  EXPECT_TRUE(loose(R"({"a":null})", "{}"));
  EXPECT_TRUE(loose("2", "2.0"));
  EXPECT_FALSE(loose(R"("2")", "2"));
  // The leniency about null covers object members only. An array's length counts, so a trailing
  // null makes a difference.
  EXPECT_FALSE(loose("[1]", "[1,null]"));
  EXPECT_FALSE(loose("false", "null"));
  EXPECT_TRUE(json::texts_loosely_equal("{\"a\":1}", "{\"a\":1.0,\"b\":null}"));
  // Texts that do not parse are compared as plain text, so one extra space is enough to make them
  // differ.
  EXPECT_TRUE(json::texts_loosely_equal("not json", "not json"));
  EXPECT_FALSE(json::texts_loosely_equal("not json", "not  json"));

  Json three = 3, three_float = 3.0, minus = -3, text = "3";
  Json three_signed = static_cast<int64_t>(3);
  EXPECT_TRUE(json::opt_values_equal(&three, &three_signed));
  // Strict equality tells 3 from 3.0, where the loose one accepts 2 and 2.0. The slice lookup
  // below is strict in the same way, down to numbers inside a nested array.
  EXPECT_FALSE(json::opt_values_equal(&three, &three_float));
  EXPECT_FALSE(json::opt_values_equal(&three, &minus));
  EXPECT_FALSE(json::opt_values_equal(&three, &text));
  EXPECT_FALSE(json::opt_values_equal(&three, nullptr));
  EXPECT_TRUE(json::opt_values_equal(nullptr, nullptr));
  std::vector<Json> list = {Json("a"), Json::parse("[1,{\"b\":2}]")};
  EXPECT_TRUE(json::slice_contains_value(list, Json::parse("[1,{\"b\":2}]")));
  EXPECT_FALSE(json::slice_contains_value(list, Json::parse("[1.0,{\"b\":2}]")));
}

TEST(JsonMembers, SmallReadings) {
  // Only null members of the outermost object are dropped: c inside b survives, and so does a null
  // array element.
  EXPECT_EQ(json::drop_null_members(Json::parse(R"({"a":null,"b":{"c":null}})")), Json::parse(R"({"b":{"c":null}})"));
  EXPECT_EQ(json::drop_null_members(Json::parse("[null]")), Json::parse("[null]"));
  Json empty_object = Json::object(), empty_array = Json::array(), zero = 0, blank = "";
  // An empty object and the number 0 count as values, unlike an empty array, an empty string or an
  // absent value.
  EXPECT_FALSE(json::is_empty_value(&empty_object));
  EXPECT_TRUE(json::is_empty_value(&empty_array));
  EXPECT_TRUE(json::is_empty_value(&blank));
  EXPECT_TRUE(json::is_empty_value(nullptr));
  EXPECT_FALSE(json::is_empty_value(&zero));
  EXPECT_EQ(json::get_order_number(Json::parse(R"({"order":2.9})")), 2);
  // The fraction is cut toward zero; rounding down would give -3.
  EXPECT_EQ(json::get_order_number(Json::parse(R"({"order":-2.9})")), -2);
  // Numbers beyond the int64 range are clamped to its end. A plain cast of 1e300 would be
  // undefined behaviour in C++.
  EXPECT_EQ(json::get_order_number(Json::parse(R"({"order":18446744073709551615})")), INT64_MAX);
  EXPECT_EQ(json::get_order_number(Json::parse(R"({"order":1e300})")), INT64_MAX);
  EXPECT_EQ(json::get_order_number(Json::parse(R"({"order":"1"})")), std::nullopt);
  EXPECT_EQ(json::string_member_or(Json::parse(R"({"a":1})"), "a", "d"), "d");
}

TEST(Ids, ShapeAndUniqueness) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = store::localdb::new_id();
    ASSERT_EQ(id.size(), 32u);
    ASSERT_EQ(id.substr(0, 3), "l0c");
    for (char c : id.substr(3)) ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << id;
    // A repeated id would collapse in the set and leave fewer than 1000 entries.
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
  std::string uuid = store::localdb::new_uuid_v4();
  ASSERT_EQ(uuid.size(), 36u);
  // In the 8-4-4-4-12 layout, index 14 holds the version digit and index 19 the variant digit,
  // which is one of 8, 9, a and b.
  EXPECT_EQ(uuid[14], '4');
  EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos);
  EXPECT_NE(uuid, store::localdb::new_uuid_v4());
}

}  // namespace
