// Attribute value validation over the nine attribute types, and the shape fallback.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store/localdb/attribute_validation.h"

namespace store::localdb {
namespace {

using Json = nlohmann::ordered_json;

// Feeds pairs of attribute and value, both as JSON text, through the attribute validation and
// compares what comes out. The message member of a row decides which half is read: with a message
// the validation must fail with exactly that text, without one the search text, the stored value
// and the sort key are compared. In a result column "-" stands for no value, which differs from ""
// for an empty search text. A second test covers how options are read from the config and how ids
// are checked against them.
struct Case {
  const char* attribute;  // JSON, or "" for no attribute row
  const char* value;
  // On success: search (or "-" for none), stored value, sorting (or "-").
  const char* search;
  // JSON text that is parsed again before the comparison, so spacing does not matter but the kind
  // of number does.
  const char* stored;
  // JSON text as well: the lowercased string for text, 0 or 1 for a checkbox and the number of
  // entries for the multi types, such as 2 for ["b","a"].
  const char* sorting;
  // If this is null, the three members above must be set, because the loop reads them; rows with a
  // message leave them null.
  const char* message;  // non-null: the expected failure
};

// 1700000000000 ms is 2023-11-14T22:13:20Z.
const Case kCases[] = {
    {R"({"name":"T","type":"text"})", R"("Äbc")", "Äbc", R"("Äbc")", R"("äbc")", nullptr},
    {R"({"name":"T","type":"text"})", R"("")", "", R"("")", R"("")", nullptr},
    {R"({"name":"T","type":"text"})", "1", nullptr, nullptr, nullptr, "Attribute \"T\" expects a string."},
    {R"({"name":"N","type":"number"})", "2.5", "2.5", "2.5", "2.5", nullptr},
    {R"({"name":"N","type":"number"})", "1.0", "1.0", "1.0", "1.0", nullptr},
    {R"({"name":"N","type":"currency"})", "-3", "-3", "-3", "-3", nullptr},
    {R"({"name":"N","type":"number"})", R"("12")", nullptr, nullptr, nullptr, "Attribute \"N\" expects a number."},
    {R"({"name":"C","type":"checkbox"})", "false", "false", "false", "0", nullptr},
    {R"({"name":"C","type":"checkbox"})", "true", "true", "true", "1", nullptr},
    {R"({"name":"C","type":"checkbox"})", R"("false")", nullptr, nullptr, nullptr, "Attribute \"C\" expects a boolean."},
    {R"({"name":"D","type":"date"})", "1700000000000", "2023-11-14", "1700000000000", "1700000000000", nullptr},
    {R"({"name":"D","type":"date"})", "1700000000000.9", "2023-11-14", "1700000000000.9", "1700000000000.9", nullptr},
    {R"({"name":"D","type":"date"})", "-1", "1969-12-31", "-1", "-1", nullptr},
    {R"({"name":"D","type":"date"})", R"("2023-11-14")", nullptr, nullptr, nullptr,
     "Attribute \"D\" expects an epoch timestamp."},
    {R"({"name":"D","type":"date"})", "9.2e18", nullptr, nullptr, nullptr, "Attribute \"D\" expects an epoch timestamp."},
    {R"({"name":"U","type":"user"})", R"("u1")", "-", R"("u1")", "-", nullptr},
    {R"({"name":"U","type":"user"})", "[]", nullptr, nullptr, nullptr, "Attribute \"U\" expects a user id."},
    {R"({"name":"M","type":"multi_user"})", R"(["a","b"])", "", R"(["a","b"])", "2", nullptr},
    {R"({"name":"M","type":"multi_user"})", "[]", "", "[]", "0", nullptr},
    {R"({"name":"M","type":"multi_user"})", R"(["a",1])", nullptr, nullptr, nullptr,
     "Attribute \"M\" expects an array of user ids."},
    {R"({"name":"S","type":"select","config":{"options":[{"id":"a","label":"Alpha"},{"id":"a","label":"Second"},{"id":"b"}]}})",
     R"("a")", "Alpha", R"("a")", "-", nullptr},
    {R"({"name":"S","type":"select","config":{"options":[{"id":"b"}]}})", R"("b")", "", R"("b")", "-", nullptr},
    {R"({"name":"S","type":"select","config":{"options":[{"id":"a"}]}})", "1", nullptr, nullptr, nullptr,
     "Attribute \"S\" expects an option id."},
    {R"({"name":"S","type":"select","config":{"options":[{"id":1},"x"]}})", R"("x")", nullptr, nullptr, nullptr,
     "Value is not a valid option of attribute \"S\"."},
    {R"({"name":"MS","type":"multi_select","config":{"options":[{"id":"a","label":"Alpha"},{"id":"b","label":"Beta"}]}})",
     R"(["b","a"])", "Beta\nAlpha", R"(["b","a"])", "2", nullptr},
    {R"({"name":"MS","type":"multi_select","config":{"options":[{"id":"a","label":"Alpha"}]}})", "[]", "", "[]", "0",
     nullptr},
    {R"({"name":"MS","type":"multi_select","config":{"options":[{"id":"a","label":"Alpha"}]}})", R"(["a","c"])",
     nullptr, nullptr, nullptr, "Value contains an invalid option of attribute \"MS\"."},
    {R"({"name":"MS","type":"multi_select","config":{"options":[{"id":"a"}]}})", R"(["a",1])", nullptr, nullptr,
     nullptr, "Attribute \"MS\" expects an array of option ids."},
    {R"({"name":"Nt","type":"note"})", R"("text")", nullptr, nullptr, nullptr,
     "Attribute \"Nt\" is a note; set it with a string or open the note."},
    {R"({"type":"text"})", "5", nullptr, nullptr, nullptr, "Attribute \"\" expects a string."},
    // No handled type: derived from the value's shape.
    {R"({"name":"L","type":"url"})", R"(["x",2,"y"])", "x\ny", R"(["x",2,"y"])", "-", nullptr},
    {R"({"name":"L"})", R"("s")", "s", R"("s")", "-", nullptr},
    {"", R"({"a":1})", "-", R"({"a":1})", "-", nullptr},
    {"", "[1]", "", "[1]", "-", nullptr},
    {R"("not an object")", "true", "-", "true", "-", nullptr},
};

// Some rows pin down edges. A date of -1 ms gives 1969-12-31, so the day is rounded down and not
// towards zero. A fraction of a millisecond is kept in the stored value but does not change the
// day. Of two options with the same id the first label wins.
TEST(AttributeValidation, TableOfTypes) {
  for (const auto& c : kCases) {
    // The rows share the same assertions, so the trace is what tells which row failed.
    SCOPED_TRACE(std::string(c.attribute) + " / " + c.value);
    std::optional<Json> attribute;
    // An empty text leaves the attribute unset and passes a null pointer below. The row with "not
    // an object" does pass an attribute, a JSON string, and ends in the same shape fallback.
    if (*c.attribute) attribute = Json::parse(c.attribute);
    auto result = validate_attribute_value(attribute ? &*attribute : nullptr, Json::parse(c.value));
    if (c.message) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.message);
      // The result holds no value after a failure, and the row has null pointers in its result
      // columns.
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->search.value_or("-"), c.search);
    // The dumps are compared because the JSON library treats 1 and 1.0 as equal; as text, a stored
    // 1.0 that became 1 is noticed.
    EXPECT_EQ(result->value.dump(), Json::parse(c.stored).dump());
    // The marker is tested before parsing, as a lone "-" is not valid JSON and would throw.
    EXPECT_EQ(result->sorting ? result->sorting->dump() : std::string("-"),
              std::string(c.sorting) == "-" ? "-" : Json::parse(c.sorting).dump());
  }
}

TEST(AttributeValidation, Options) {
  auto options = attribute_options(Json::parse(R"({"config":{"options":[{"id":"a","label":3},{"label":"x"},{"id":"b","label":"B"}]}})"));
  // The entry without an id is dropped, so three entries give two options. The numeric label 3 is
  // no string and becomes empty.
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].label, "");
  EXPECT_EQ(options[1].label, "B");
  // An empty selection is valid even when there are no options.
  EXPECT_FALSE(has_invalid_option({}, {}));
  EXPECT_TRUE(has_invalid_option({"a"}, {}));
  // One unknown id is enough; "a" alone would pass.
  EXPECT_TRUE(has_invalid_option({"a", "z"}, options));
}

}  // namespace
}  // namespace store::localdb
