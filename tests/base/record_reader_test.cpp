/*
 * Checks that JSON is read into C++ records alike from raw text and from an already parsed value,
 * and that bad input gives the expected error kind and message. The records in the sample
 * namespace are described by spec functions that tie JSON names to members in a fixed order. A
 * table of failing inputs goes through one helper, which picks the text or the value reader. The
 * shorter tests after it cover what is accepted: defaults, repeated keys, unknown keys, number
 * limits and nesting depth. Errors from the text form must carry a line and column, and errors
 * from the value form must carry none.
 */
#include "base/json/record_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sample {

// Five fields, the last two defaulted.
struct Sample {
  std::string title;
  uint32_t count = 0;
  // Both an absent key and an explicit null leave this empty.
  std::optional<double> weight;
  bool flag = true;
  // A non-empty default makes it visible whether the reader left the member alone: a missing key
  // must still give {7}, not an empty list.
  std::vector<uint32_t> ids = {7};
};

// Found through the Tag argument: sample is an associated namespace of Tag<Sample>, so an
// unqualified call from elsewhere can reach this overload. It has to stay in the same namespace as
// the record.
const base::json::RecordSpec& json_record_spec(base::json::Tag<Sample>) {
  // The order of the entries is also the positional order, so ["t",3,null] fills title, count and
  // weight. Moving an entry changes what a JSON list means, while the object form looks fields up
  // by name. The static is built on the first call, and the returned reference stays valid
  // afterwards.
  static const base::json::RecordSpec spec{"Sample",
                                           {
                                               base::json::required_field<&Sample::title>("title"),
                                               base::json::required_field<&Sample::count>("count"),
                                               base::json::optional_field<&Sample::weight>("weight"),
                                               base::json::defaulted_field<&Sample::flag>("flag"),
                                               base::json::defaulted_field<&Sample::ids>("ids"),
                                           }};
  return spec;
}

// A defaulted field before a required one.
struct Gap {
  uint32_t a = 0;
  uint32_t b = 9;
  uint32_t c = 0;
};

const base::json::RecordSpec& json_record_spec(base::json::Tag<Gap>) {
  // In a list, b cannot be left out because c comes after it. Given [1], a is filled, b may fall
  // back to its default, and the reader stops at c, index 2. The error therefore says length 2
  // although the list holds one element.
  static const base::json::RecordSpec spec{"Gap",
                                           {
                                               base::json::required_field<&Gap::a>("a"),
                                               base::json::defaulted_field<&Gap::b>("b"),
                                               base::json::required_field<&Gap::c>("c"),
                                           }};
  return spec;
}

// The enumerators must stay numbered from zero without gaps, because the spec below lists only
// names.
enum class HarnessKind { kClaude, kCodex };

const base::json::EnumSpec& json_enum_spec(base::json::Tag<HarnessKind>) {
  // Names match enumerators by position: "codex" is at index 1 and reads as kCodex. Reordering one
  // list without the other would swap the meanings with no compile error. Matching is
  // case-sensitive, so "Claude" is refused.
  static const base::json::EnumSpec spec{"HarnessKind", {"claude", "codex"}};
  return spec;
}

// Keeps the keys it does not know.
struct Loose {
  std::string id;
  // An ordered value keeps the leftover keys in input order. With nothing left over it must still
  // end up as an empty object, not the null that a default-constructed value holds.
  nlohmann::ordered_json rest;
};

const base::json::RecordSpec& json_record_spec(base::json::Tag<Loose>) {
  // The third argument names the member that collects unmatched keys. A JSON list has no keys to
  // collect, and the cases below expect one to be refused for this record.
  static const base::json::RecordSpec spec{
      "Loose", {base::json::required_field<&Loose::id>("id")}, base::json::pass_through<&Loose::rest>};
  return spec;
}

// Every field here may be absent, so a case can give just the one it is about. The positional
// cases put zeros and nulls in front to reach a later field, such as kind in fifth place.
struct Kinds {
  int32_t delta = 0;
  uint8_t small = 0;
  std::optional<std::array<double, 4>> box;
  std::optional<std::map<std::string, std::string>> env;
  std::optional<HarnessKind> kind;
  std::optional<std::vector<Sample>> samples;
};

const base::json::RecordSpec& json_record_spec(base::json::Tag<Kinds>) {
  static const base::json::RecordSpec spec{"Kinds",
                                           {
                                               base::json::defaulted_field<&Kinds::delta>("delta"),
                                               base::json::defaulted_field<&Kinds::small>("small"),
                                               base::json::optional_field<&Kinds::box>("box"),
                                               base::json::optional_field<&Kinds::env>("env"),
                                               base::json::optional_field<&Kinds::kind>("kind"),
                                               base::json::optional_field<&Kinds::samples>("samples"),
                                           }};
  return spec;
}

}  // namespace sample

namespace {

using base::json::ErrorKind;
using base::json::ReadError;
using Json = nlohmann::ordered_json;
using sample::Gap;
using sample::HarnessKind;
using sample::Kinds;
using sample::Loose;
using sample::Sample;

// Only kText changes how a case is read. The object and array values take the same path and just
// label the shape of the record in the input.
enum class Form { kObjectValue, kArrayValue, kText };

struct Case {
  Form form;
  // A plain function pointer lets one table hold cases for different record types. The record
  // itself is dropped, so every instantiation has the same signature.
  base::Result<void, ReadError> (*read)(std::string_view input, Form form);
  std::string input;
  ErrorKind kind;
  std::string message;
  size_t line = 0;  // text form only
  size_t column = 0;
};

// The value forms parse the input first, as the command layer hands over parsed
// arguments; the text form reads the bytes in one pass.
template <typename T>
base::Result<void, ReadError> read_as(std::string_view input, Form form) {
  if (form == Form::kText) {
    TRY_VOID(base::json::read_from_text<T>(input));
    return base::Ok();
  }
  // Input for the value forms must be well-formed JSON, which is why syntax, end-of-input and
  // nesting errors appear in the table only as text cases.
  auto parsed = base::json::read_json_value(input);
  EXPECT_TRUE(parsed.ok()) << input;
  // EXPECT_TRUE records a failure but carries on, so this return keeps the code from dereferencing
  // a result that holds no value.
  if (!parsed.ok()) return base::Err(parsed.error());
  TRY_VOID(base::json::read_from_value<T>(*parsed));
  return base::Ok();
}

TEST(RecordReader, RefusesEveryErrorKindInEachForm) {
  constexpr Form O = Form::kObjectValue;
  constexpr Form A = Form::kArrayValue;
  constexpr Form T = Form::kText;
  // One level more than the readers accept. The text cases expect the error at column 128, on the
  // bracket that goes over the limit.
  const std::string deep128 = std::string(128, '[') + std::string(128, ']');
  // Columns count from 1 and mark where the reader stood when it gave up. A wrong scalar is
  // reported at its last character: in {"title":"t","count":"1"} the string "1" covers columns 22
  // to 24, giving 24. A wrong container, a short list or a missing field is reported at the
  // closing bracket, a repeated key at the colon after it, and cut-off input one past the last
  // byte. A sixth element for Sample is a length error in a parsed value, but trailing content in
  // text.
  const Case cases[] = {
      // type
      {O, read_as<Sample>, R"({"title":5,"count":1})", ErrorKind::kType, "invalid type: integer `5`, expected a string"},
      {A, read_as<Sample>, R"([true,1])", ErrorKind::kType, "invalid type: boolean `true`, expected a string"},
      {T, read_as<Sample>, R"({"title":"t","count":"1"})", ErrorKind::kType, "invalid type: string \"1\", expected u32", 1, 24},
      {T, read_as<Sample>, R"(["t",1,null,"yes"])", ErrorKind::kType, "invalid type: string \"yes\", expected a boolean", 1, 17},
      {O, read_as<Sample>, R"({"title":"t","count":1,"ids":{"a":1}})", ErrorKind::kType, "invalid type: map, expected a sequence"},
      {T, read_as<Sample>, R"({"title":"t","count":1,"ids":{"a":1}})", ErrorKind::kType, "invalid type: map, expected a sequence", 1, 36},
      {O, read_as<Sample>, R"({"title":"t","count":1,"ids":[2.5]})", ErrorKind::kType, "invalid type: floating point `2.5`, expected u32"},
      {T, read_as<Sample>, R"(["t",1,null,true,[2.5]])", ErrorKind::kType, "invalid type: floating point `2.5`, expected u32", 1, 21},
      {A, read_as<Sample>, R"(["t",1,"heavy"])", ErrorKind::kType, "invalid type: string \"heavy\", expected f64"},
      {O, read_as<Sample>, "5", ErrorKind::kType, "invalid type: integer `5`, expected struct Sample"},
      {T, read_as<Sample>, "\"s\"", ErrorKind::kType, "invalid type: string \"s\", expected struct Sample", 1, 3},
      {O, read_as<Loose>, R"(["x"])", ErrorKind::kType, "invalid type: sequence, expected struct Loose"},
      {T, read_as<Loose>, R"(["x"])", ErrorKind::kType, "invalid type: sequence, expected struct Loose", 1, 5},
      {O, read_as<Kinds>, R"({"env":{"A":"1","B":2}})", ErrorKind::kType, "invalid type: integer `2`, expected a string"},
      {T, read_as<Kinds>, R"({"env":{"A":"1","B":2}})", ErrorKind::kType, "invalid type: integer `2`, expected a string", 1, 21},
      {O, read_as<Kinds>, R"({"env":["A"]})", ErrorKind::kType, "invalid type: sequence, expected a map"},
      {O, read_as<Kinds>, R"({"box":"wide"})", ErrorKind::kType, "invalid type: string \"wide\", expected an array of length 4"},
      {O, read_as<Kinds>, R"({"kind":{"codex":1}})", ErrorKind::kType, "invalid type: integer `1`, expected unit variant"},
      {A, read_as<Kinds>, R"([0,0,null,null,1])", ErrorKind::kType, "invalid type: integer `1`, expected string or map"},
      {T, read_as<Kinds>, R"({"kind":{"codex":null}})", ErrorKind::kType, "invalid type: map, expected a string", 1, 22},
      {O, read_as<Kinds>, R"({"samples":[{"title":"t","count":true}]})", ErrorKind::kType, "invalid type: boolean `true`, expected u32"},
      // range
      {O, read_as<Sample>, R"({"title":"t","count":1,"ids":[1,-1]})", ErrorKind::kRange, "invalid value: integer `-1`, expected u32"},
      {A, read_as<Sample>, R"(["t",4294967296])", ErrorKind::kRange, "invalid value: integer `4294967296`, expected u32"},
      {T, read_as<Sample>, R"(["t",1,null,true,[1,-1]])", ErrorKind::kRange, "invalid value: integer `-1`, expected u32", 1, 22},
      {O, read_as<Kinds>, R"({"delta":2147483648})", ErrorKind::kRange, "invalid value: integer `2147483648`, expected i32"},
      {T, read_as<Kinds>, R"({"delta":-2147483649})", ErrorKind::kRange, "invalid value: integer `-2147483649`, expected i32", 1, 20},
      {A, read_as<Kinds>, R"([0,256])", ErrorKind::kRange, "invalid value: integer `256`, expected u8"},
      // length
      {A, read_as<Sample>, R"(["t"])", ErrorKind::kLength, "invalid length 1, expected struct Sample with 5 elements"},
      {T, read_as<Sample>, R"(["t"])", ErrorKind::kLength, "invalid length 1, expected struct Sample with 5 elements", 1, 5},
      {A, read_as<Gap>, R"([1])", ErrorKind::kLength, "invalid length 2, expected struct Gap with 3 elements"},
      {T, read_as<Gap>, "[\n1\n]", ErrorKind::kLength, "invalid length 2, expected struct Gap with 3 elements", 3, 1},
      {A, read_as<Sample>, R"(["t",1,null,true,[],5])", ErrorKind::kLength, "invalid length 6, expected fewer elements in array"},
      {O, read_as<Kinds>, R"({"box":[1,2,3]})", ErrorKind::kLength, "invalid length 3, expected an array of length 4"},
      {T, read_as<Kinds>, R"({"box":[1,2,3,4,5]})", ErrorKind::kLength, "invalid length 5, expected an array of length 4", 1, 18},
      // value (an enum object with another number of keys)
      {O, read_as<Kinds>, R"({"kind":{"codex":null,"claude":null}})", ErrorKind::kValue, "invalid value: map, expected map with a single key"},
      {O, read_as<Kinds>, R"({"kind":{}})", ErrorKind::kValue, "invalid value: map, expected map with a single key"},
      // missing field
      {O, read_as<Sample>, R"({"title":"t"})", ErrorKind::kMissingField, "missing field `count`"},
      {T, read_as<Sample>, "{\"count\":1,\n\"weight\":2}", ErrorKind::kMissingField, "missing field `title`", 2, 11},
      {O, read_as<Kinds>, R"({"samples":[{"count":1}]})", ErrorKind::kMissingField, "missing field `title`"},
      // duplicate field: text only
      {T, read_as<Sample>, R"({"title":"t","count":1,"title":"t"})", ErrorKind::kDuplicateField, "duplicate field `title`", 1, 31},
      {T, read_as<Loose>, R"({"id":"a","id":"b"})", ErrorKind::kDuplicateField, "duplicate field `id`", 1, 15},
      // unknown variant
      {O, read_as<Kinds>, R"({"kind":"gemini"})", ErrorKind::kUnknownVariant, "unknown variant `gemini`, expected `claude` or `codex`"},
      {A, read_as<Kinds>, R"([0,0,null,null,"Claude"])", ErrorKind::kUnknownVariant, "unknown variant `Claude`, expected `claude` or `codex`"},
      {O, read_as<Kinds>, R"({"kind":{"gemini":null}})", ErrorKind::kUnknownVariant, "unknown variant `gemini`, expected `claude` or `codex`"},
      {T, read_as<Kinds>, R"({"kind":"gemini"})", ErrorKind::kUnknownVariant, "unknown variant `gemini`, expected `claude` or `codex`", 1, 16},
      // trailing content (text only)
      {T, read_as<Sample>, "[\"t\",1,null,true,[],\n  5]", ErrorKind::kTrailingContent, "trailing content after the value", 2, 3},
      {T, read_as<Sample>, "{\"title\":\"t\",\"count\":1}\n{\"title\":\"u\",\"count\":2}", ErrorKind::kTrailingContent, "trailing content after the value", 2, 1},
      // nesting (text only)
      {T, read_as<Json>, deep128, ErrorKind::kNesting, "nesting limit exceeded", 1, 128},
      {T, read_as<std::vector<Json>>, deep128, ErrorKind::kNesting, "nesting limit exceeded", 1, 128},
      // end of input and syntax (text only)
      {T, read_as<Sample>, R"({"title":"t","count":1)", ErrorKind::kEndOfInput, "end of input while reading an object", 1, 23},
      {T, read_as<Sample>, R"({"title":"t","count":1,})", ErrorKind::kSyntax, "trailing comma", 1, 24},
      {T, read_as<Sample>, "{\"title\":\"t\",\"count\":1,\"note\":\"\xff\"}", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 32},
      {T, read_as<Sample>, R"({"title":"t","count":01})", ErrorKind::kSyntax, "invalid number (leading zero)", 1, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto result = c.read(c.input, c.form);
    // A case that is wrongly accepted ends the whole test here, since there would be no error to
    // look at. The cases after it do not run.
    ASSERT_FALSE(result.ok());
    const ReadError& e = result.error();
    EXPECT_EQ(e.kind, c.kind) << e.to_string();
    EXPECT_EQ(e.message, c.message);
    if (c.form == Form::kText) {
      ASSERT_TRUE(e.position.has_value());
      EXPECT_EQ(e.position->line, c.line) << e.to_string();
      EXPECT_EQ(e.position->column, c.column) << e.to_string();
    } else {
      // A parsed value no longer knows its place in the source, so there is no position, and the
      // printed error must be the bare message with nothing added.
      EXPECT_FALSE(e.position.has_value()) << e.to_string();
      EXPECT_EQ(e.to_string(), c.message);
    }
  }
}

TEST(RecordReader, ObjectAndPositionalFormsReadTheSameRecord) {
  // All three inputs must give the same record. The first has its keys out of order and an unknown
  // key with a nested value, which is skipped. The second stops after weight, so flag and ids keep
  // their defaults. The third spells out those same defaults.
  const char* inputs[] = {
      R"({"weight":null,"count":3,"note":{"x":[1,"y"]},"title":"t"})",
      R"(["t",3,null])",
      R"(["t",3,null,true,[7]])",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    for (bool text : {false, true}) {
      auto r = text ? base::json::read_from_text<Sample>(input)
                    : base::json::read_from_value<Sample>(Json::parse(input));
      ASSERT_TRUE(r.ok()) << r.error().to_string();
      EXPECT_EQ(r->title, "t");
      EXPECT_EQ(r->count, 3u);
      EXPECT_FALSE(r->weight.has_value());
      EXPECT_TRUE(r->flag);
      EXPECT_EQ(r->ids, std::vector<uint32_t>{7});
    }
  }
  auto gap = base::json::read_from_text<Gap>("[1,2,3]");
  ASSERT_TRUE(gap.ok());
  EXPECT_EQ(gap->c, 3u);
  // By name, b can be left out even though c is required, which the positional form cannot
  // express.
  auto gap_object = base::json::read_from_text<Gap>(R"({"c":3,"a":1})");
  ASSERT_TRUE(gap_object.ok());
  EXPECT_EQ(gap_object->b, 9u);
}

// Parsing has already merged the repeated key before the record reader sees the value, so it
// cannot report a duplicate. The text reader sees both keys and refuses them.
TEST(RecordReader, ValueFormTakesTheLaterOfARepeatedKey) {
  const char* input = R"({"title":"first","count":1,"title":"second"})";
  // Both the framework's parser and ours keep the later value.
  for (const Json& parsed : {Json::parse(input), *base::json::read_json_value(input)}) {
    auto r = base::json::read_from_value<Sample>(parsed);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->title, "second");
  }
  // In a file the same bytes are refused, even when both values are equal.
  auto equal = base::json::read_from_text<Sample>(R"({"title":"t","count":1,"count":1})");
  ASSERT_FALSE(equal.ok());
  EXPECT_EQ(equal.error().kind, ErrorKind::kDuplicateField);
}

TEST(RecordReader, ValueKinds) {
  auto weight = base::json::read_from_value<Sample>(Json::parse(R"({"title":"t","count":1,"weight":3})"));
  ASSERT_TRUE(weight.ok());
  // An integer is accepted where a double is expected, so 3 reads as 3.0. The reverse is refused:
  // 2.5 for a u32 is a type error.
  EXPECT_EQ(weight->weight, 3.0);

  auto kinds = base::json::read_from_text<Kinds>(
      R"({"delta":-5,"small":255,"box":[1,2.5,3,4],"env":{"A":"1","A":"2","B":"x"},"kind":"codex"})");
  ASSERT_TRUE(kinds.ok()) << kinds.error().to_string();
  EXPECT_EQ(kinds->delta, -5);
  // 255 is the largest value that fits; the table above has 256 refused as out of range.
  EXPECT_EQ(kinds->small, 255);
  EXPECT_EQ(*kinds->box, (std::array<double, 4>{1, 2.5, 3, 4}));
  // Repeated keys inside a map are data, not record fields, so even the text form accepts them and
  // the later value wins: "A" ends as "2".
  EXPECT_EQ(*kinds->env, (std::map<std::string, std::string>{{"A", "2"}, {"B", "x"}}));
  EXPECT_EQ(kinds->kind, HarnessKind::kCodex);

  // An enum may be a plain string or an object with one key whose value is null. The object form
  // works only for parsed values; the table expects the text form to refuse the same bytes.
  for (const char* form : {R"({"kind":{"codex":null}})", R"({"kind":"codex"})", R"([0,0,null,null,"codex",null])"}) {
    auto k = base::json::read_from_value<Kinds>(Json::parse(form));
    ASSERT_TRUE(k.ok()) << form << ": " << k.error().to_string();
    EXPECT_EQ(k->kind, HarnessKind::kCodex);
  }
  auto list = base::json::read_from_value<std::vector<uint32_t>>(Json::parse("[0, 4294967295]"));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->back(), 4294967295u);
  // Values built in code hold small integers as signed; they still read.
  auto built = base::json::read_from_value<std::vector<uint32_t>>(Json::array({1, 2}));
  ASSERT_TRUE(built.ok());
  auto list_as_object = base::json::read_from_value<std::vector<std::string>>(Json::parse(R"({"a":"b"})"));
  ASSERT_FALSE(list_as_object.ok());
  EXPECT_EQ(list_as_object.error().message, "invalid type: map, expected a sequence");
}

TEST(RecordReader, PassThroughKeepsUnknownKeysInOrder) {
  for (bool text : {false, true}) {
    // The key z appears twice around a. It keeps its first place and takes its last value, so z
    // comes out first and holds 2.
    const char* input = R"({"z":1,"id":"x","a":[true],"z":2})";
    auto r = text ? base::json::read_from_text<Loose>(input)
                  : base::json::read_from_value<Loose>(Json::parse(input));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->id, "x");
    EXPECT_EQ(r->rest.dump(), R"({"z":2,"a":[true]})");
  }
  auto none = base::json::read_from_text<Loose>(R"({"id":"x"})");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->rest.dump(), "{}");
}

// Any mix of spaces, tabs and line ends may follow the record. A second record after the newline
// is refused as trailing content.
TEST(RecordReader, FileFollowedByBlankLinesIsAccepted) {
  auto r = base::json::read_from_text<Sample>("{\"title\":\"t\",\"count\":1}\n\n\r\n\t \n");
  EXPECT_TRUE(r.ok());
}

TEST(RecordReader, NestingCountsOnlyWhatIsRead) {
  std::string deep127 = std::string(127, '[') + std::string(127, ']');
  // The outer vector counts as a level too, so 127 brackets pass here and 128 fail in the table,
  // the same limit as for a bare Json value.
  EXPECT_TRUE(base::json::read_from_text<std::vector<Json>>(deep127).ok());
  // An unknown key's value is skipped, not read, so it takes no levels.
  std::string skipped = R"({"title":"t","count":1,"note":)" + std::string(300, '[') + std::string(300, ']') + "}";
  EXPECT_TRUE(base::json::read_from_text<Sample>(skipped).ok());
}

TEST(JsonValueReader, KeepsKindsOrderAndTheFirstPlaceOfARepeatedKey) {
  auto v = base::json::read_json_value(R"({"b":1,"a":-2,"b":[3.5,-0,"s",null,false],"c":{}})");
  ASSERT_TRUE(v.ok()) << v.error().to_string();
  // The repeated b stays in front of a but holds the later list. -0 comes out as -0.0 because an
  // integer cannot keep the sign of zero, so it is stored as a float.
  EXPECT_EQ(v->dump(), R"({"b":[3.5,-0.0,"s",null,false],"a":-2,"c":{}})");
  EXPECT_TRUE((*v)["a"].is_number_integer());
  EXPECT_TRUE((*v)["b"][1].is_number_float());
  // This is the largest unsigned 64-bit integer. It must stay an exact integer and not turn into a
  // float, which would round it.
  auto u = base::json::read_json_value("18446744073709551615");
  ASSERT_TRUE(u.ok());
  EXPECT_TRUE(u->is_number_unsigned());

  // Large objects find repeated keys through an index, with the same result.
  std::string big = "{";
  // Each pass leaves a trailing comma, so the two repeated keys can be added directly afterwards.
  for (int i = 0; i < 200; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  big += "\"k7\":\"again\",\"k150\":\"again\"}";
  auto b = base::json::read_json_value(big);
  ASSERT_TRUE(b.ok());
  // The input has 202 entries, but the two repeats overwrite k7 and k150 instead of adding to the
  // object.
  EXPECT_EQ(b->size(), 200u);
  EXPECT_EQ(b->begin().key(), "k0");
  EXPECT_EQ((*b)["k7"], "again");
  EXPECT_EQ((*b)["k150"], "again");
  // Looks the key up by position to show that overwriting k150 did not move it to the end.
  EXPECT_EQ(std::next(b->begin(), 150).key(), "k150");

  // The limit is the same as for reading records from text: 127 levels pass and 128 give a nesting
  // error.
  EXPECT_TRUE(base::json::read_json_value(std::string(127, '[') + std::string(127, ']')).ok());
  auto deep = base::json::read_json_value(std::string(128, '[') + std::string(128, ']'));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().kind, ErrorKind::kNesting);
}

}  // namespace
