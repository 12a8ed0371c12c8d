/*
 * Drives the pull reader the way a parser would and checks what it returns, where it stops and
 * what it says on failure. The walk helper reads a document through the public calls and renders
 * it as a short text, so accepted documents are compared as strings, and refused ones by kind,
 * message, line and column. Later tests cover typed reads of the wrong kind, skipping, views into
 * the input, positions by offset, and rewinding. The last part aims at the fast paths: strings
 * scanned in blocks and expected keys matched in place must give the same answers wherever the
 * bytes fall.
 */
#include "base/json/pull_reader.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using base::json::ErrorKind;
using base::json::KeyPattern;
using base::json::Number;
using base::json::PullReader;
using base::json::ReadError;
using base::json::ValueKind;

// Reads a whole document through the public calls and renders what it saw in
// a compact form: u5 / s-5 / f2.5 for the number kinds, texts quoted raw.
base::Result<void, ReadError> walk(PullReader& r, std::string& out) {
  // Peeking only tells the kind; the matching read below consumes the value. A failure goes
  // straight back to the caller, through all levels of recursion.
  TRY_ASSIGN(ValueKind kind, r.peek());
  switch (kind) {
    case ValueKind::kNull:
      TRY_VOID(r.read_null());
      out += "null";
      return base::Ok();
    case ValueKind::kBoolean: {
      TRY_ASSIGN(bool b, r.read_bool());
      out += b ? "true" : "false";
      return base::Ok();
    }
    case ValueKind::kNumber: {
      TRY_ASSIGN(Number n, r.read_number());
      switch (n.kind()) {
        case Number::Kind::kUnsigned: out += fmt::format("u{}", n.unsigned_value()); break;
        case Number::Kind::kSigned: out += fmt::format("s{}", n.signed_value()); break;
        // A whole double prints without a fraction, so 3.0 gives f3; the letter is what tells it
        // from the integer 3, which gives u3.
        case Number::Kind::kFloat: out += fmt::format("f{}", n.float_value()); break;
      }
      return base::Ok();
    }
    case ValueKind::kString: {
      TRY_ASSIGN(std::string_view s, r.read_string());
      out += '"';
      out += s;
      out += '"';
      return base::Ok();
    }
    case ValueKind::kArray: {
      TRY_VOID(r.begin_array());
      out += '[';
      bool first = true;
      for (;;) {
        // next_element takes the comma or the closing bracket and says whether a value follows, so
        // that value has to be read before the next call. The commas in out are walk's own, which
        // is why spacing in the input leaves no trace.
        TRY_ASSIGN(bool more, r.next_element());
        if (!more) break;
        if (!first) out += ',';
        first = false;
        TRY_VOID(walk(r, out));
      }
      out += ']';
      return base::Ok();
    }
    case ValueKind::kObject: {
      TRY_VOID(r.begin_object());
      out += '{';
      bool first = true;
      for (;;) {
        // An empty optional marks the closing brace. No separate call takes the colon: a key is
        // followed at once by reading its value, after the key has been copied to out.
        TRY_ASSIGN(auto key, r.next_key());
        if (!key) break;
        if (!first) out += ',';
        first = false;
        out += '"';
        out += *key;
        out += "\":";
        TRY_VOID(walk(r, out));
      }
      out += '}';
      return base::Ok();
    }
  }
  return base::Ok();
}

base::Result<std::string, ReadError> read_all(std::string_view text) {
  PullReader r(text);
  std::string out;
  TRY_VOID(walk(r, out));
  // walk stops after one value, so only finish notices what follows it: {} {} passes walk and is
  // refused here.
  TRY_VOID(r.finish());
  return out;
}

// With two levels, an opening of {"a":, a closing brace and an inner 1 this gives {"a":{"a":1}}.
std::string nested(int levels, std::string_view open, std::string_view close,
                   std::string_view inner = "") {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += inner;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

struct Accepted {
  std::string_view text;
  std::string_view seen;
};

TEST(PullReader, ReadsValuesAndKeepsNumberKinds) {
  // Integers stay integers as long as they fit: 18446744073709551615 is the last unsigned one and
  // 18446744073709551616 turns into a float, as does -9223372036854775809 below the signed range.
  // -0 is a float because no integer keeps its sign. 1e-400 shrinks to zero and is accepted.
  // Repeated keys are both delivered, leaving the choice to the caller.
  const Accepted cases[] = {
      {"null", "null"},
      {" \t\r\n true \n", "true"},
      {"0", "u0"},
      {"18446744073709551615", "u18446744073709551615"},
      {"18446744073709551616", "f1.8446744073709552e+19"},
      {"-1", "s-1"},
      {"-9223372036854775808", "s-9223372036854775808"},
      {"-9223372036854775809", "f-9.223372036854776e+18"},
      {"-0", "f-0"},
      {"2.5", "f2.5"},
      {"3.0", "f3"},
      {"1E2", "f100"},
      {"1e-400", "f0"},
      {"-2e+0", "f-2"},
      {"\"\"", "\"\""},
      {R"("a\"b\\c\/\b\f\n\r\t")", "\"a\"b\\c/\b\f\n\r\t\""},
      {R"("\u00e9\u20AC\ud83d\ude00\u0000x")", std::string_view("\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\0x\"", 13)},
      {"\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"", "\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\""},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1, [2, {}], {\"k\": [\"v\"]}]", "[u1,[u2,{}],{\"k\":[\"v\"]}]"},
      {R"({"a\u0062": 1, "a": {"b": null}})", "{\"ab\":u1,\"a\":{\"b\":null}}"},
      {"{\"a\":1,\"a\":2}", "{\"a\":u1,\"a\":u2}"},
  };
  for (const auto& c : cases) {
    auto seen = read_all(c.text);
    ASSERT_TRUE(seen.ok()) << c.text << ": " << seen.error().to_string();
    EXPECT_EQ(*seen, c.seen) << c.text;
  }
}

struct Refused {
  std::string text;
  ErrorKind kind;
  std::string_view message;
  // One-based, like the column. Where input ends early the position is one past the last byte, so
  // "[1," fails at column 4; a UTF-8 character cut off by the end is reported where it starts.
  size_t line;
  size_t column;
};

TEST(PullReader, RefusesEveryErrorKindWithItsPosition) {
  // Bad UTF-8 and lone surrogates are placed at the start of the character or escape, a wrong hex
  // digit at the digit itself. A number out of range is placed at its last digit: 1e400 at column
  // 5. In the last nesting row each {"a": takes 5 bytes after the opening bracket, so the 127th
  // brace, level 128, stands at column 1 + 126 * 5 + 1 = 632.
  const Refused cases[] = {
      // end of input, naming what was being read
      {"", ErrorKind::kEndOfInput, "end of input while reading a value", 1, 1},
      {"  \n ", ErrorKind::kEndOfInput, "end of input while reading a value", 2, 2},
      {"[1,", ErrorKind::kEndOfInput, "end of input while reading a list", 1, 4},
      {"[1", ErrorKind::kEndOfInput, "end of input while reading a list", 1, 3},
      {"{\"a\":1", ErrorKind::kEndOfInput, "end of input while reading an object", 1, 7},
      {"{\"a\"", ErrorKind::kEndOfInput, "end of input while reading an object", 1, 5},
      {"\"abc", ErrorKind::kEndOfInput, "end of input while reading a string", 1, 5},
      {"\"\\u12", ErrorKind::kEndOfInput, "end of input while reading a string", 1, 6},
      {"\"\xe2\x82", ErrorKind::kEndOfInput, "end of input while reading a string", 1, 2},
      {"-", ErrorKind::kEndOfInput, "end of input while reading a number", 1, 2},
      {"1.", ErrorKind::kEndOfInput, "end of input while reading a number", 1, 3},
      {"tru", ErrorKind::kEndOfInput, "end of input while reading a value", 1, 4},
      {"[\"a\":1]", ErrorKind::kSyntax, "expected `,` or `]`", 1, 5},
      // syntax: what was expected
      {"{\"a\" 1}", ErrorKind::kSyntax, "expected `:`", 1, 6},
      {"{\"a\":1 \"b\":2}", ErrorKind::kSyntax, "expected `,` or `}`", 1, 8},
      {"[1 2]", ErrorKind::kSyntax, "expected `,` or `]`", 1, 4},
      {"[,1]", ErrorKind::kSyntax, "expected a value", 1, 2},
      {"{1:2}", ErrorKind::kSyntax, "key must be a string", 1, 2},
      {"{\"a\":1,}", ErrorKind::kSyntax, "trailing comma", 1, 8},
      {"[1,\n ]", ErrorKind::kSyntax, "trailing comma", 2, 2},
      {"nul", ErrorKind::kEndOfInput, "end of input while reading a value", 1, 4},
      {"nulL", ErrorKind::kSyntax, "invalid literal", 1, 4},
      {"'a'", ErrorKind::kSyntax, "expected a value", 1, 1},
      {"NaN", ErrorKind::kSyntax, "expected a value", 1, 1},
      {"/* c */ 1", ErrorKind::kSyntax, "expected a value", 1, 1},
      // syntax: faults found
      {"01", ErrorKind::kSyntax, "invalid number (leading zero)", 1, 2},
      {"-012", ErrorKind::kSyntax, "invalid number (leading zero)", 1, 3},
      {"+1", ErrorKind::kSyntax, "expected a value", 1, 1},
      {"-a", ErrorKind::kSyntax, "invalid number", 1, 2},
      {".5", ErrorKind::kSyntax, "expected a value", 1, 1},
      {"1.e3", ErrorKind::kSyntax, "invalid number", 1, 3},
      {"1e+", ErrorKind::kEndOfInput, "end of input while reading a number", 1, 4},
      {"[1ex]", ErrorKind::kSyntax, "invalid number", 1, 4},
      {"1e400", ErrorKind::kSyntax, "number out of range", 1, 5},
      {"[-123123e100000]", ErrorKind::kSyntax, "number out of range", 1, 15},
      {"\"\\x\"", ErrorKind::kSyntax, "invalid escape", 1, 2},
      {"\"\\u12G4\"", ErrorKind::kSyntax, "invalid escape", 1, 6},
      {"\"\\uDC00\"", ErrorKind::kSyntax, "lone surrogate in an escape", 1, 2},
      {"\"\\uD800\"", ErrorKind::kSyntax, "lone surrogate in an escape", 1, 2},
      {"\"\\uD800\\u0041\"", ErrorKind::kSyntax, "lone surrogate in an escape", 1, 2},
      {"\"ab\tc\"", ErrorKind::kSyntax, "control character inside a string", 1, 4},
      {"\"\n\"", ErrorKind::kSyntax, "control character inside a string", 1, 2},
      {"\"\xff\"", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 2},
      {"\"\xc0\xaf\"", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 2},           // overlong
      {"\"\xed\xa0\x80\"", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 2},       // surrogate
      {"\"\xf4\x90\x80\x80\"", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 2},   // > U+10FFFF
      {"\"\xe2\x82\"", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 2},           // truncated
      {"\"\x80\"", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 2},               // lone continuation
      {"{\"k\xfe\":1}", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 4},
      {"\xef\xbb\xbf{}", ErrorKind::kSyntax, "expected a value", 1, 1},  // byte order mark
      // trailing content
      {"{} {}", ErrorKind::kTrailingContent, "trailing content after the value", 1, 4},
      {"1\n\n x", ErrorKind::kTrailingContent, "trailing content after the value", 3, 2},
      {"[1]]", ErrorKind::kTrailingContent, "trailing content after the value", 1, 4},
      {"12a", ErrorKind::kTrailingContent, "trailing content after the value", 1, 3},
      {std::string("1\0", 2), ErrorKind::kTrailingContent, "trailing content after the value", 1, 2},
      // nesting
      {nested(128, "[", "]"), ErrorKind::kNesting, "nesting limit exceeded", 1, 128},
      {"[" + nested(127, "{\"a\":", "}", "1") + "]", ErrorKind::kNesting, "nesting limit exceeded", 1, 632},
  };
  for (const auto& c : cases) {
    auto seen = read_all(c.text);
    ASSERT_FALSE(seen.ok()) << c.text << " read as " << *seen;
    const ReadError& e = seen.error();
    EXPECT_EQ(e.kind, c.kind) << c.text << ": " << e.to_string();
    EXPECT_EQ(e.message, c.message) << c.text;
    // Each of these failures names a fault; kNone is left for type errors, tested further down.
    EXPECT_NE(e.fault, base::json::TextFault::kNone) << c.text;
    ASSERT_TRUE(e.position.has_value()) << c.text;
    EXPECT_EQ(e.position->line, c.line) << c.text << ": " << e.to_string();
    EXPECT_EQ(e.position->column, c.column) << c.text << ": " << e.to_string();
  }
}

TEST(PullReader, NestingBudgetAllows127Levels) {
  EXPECT_TRUE(read_all(nested(127, "[", "]")).ok());
  // One list and 126 objects make 127 levels.
  EXPECT_TRUE(read_all("[" + nested(126, "{\"a\":", "}", "1") + "]").ok());
  // The budget comes back as containers close: siblings are not nested.
  std::string siblings = "[" + nested(126, "[", "]") + "," + nested(126, "[", "]") + "]";
  // Each sibling reaches level 127; if closing did not give levels back, the second would run out
  // at its first bracket.
  EXPECT_TRUE(read_all(siblings).ok());
  // A budget of 3 allows two levels and refuses the third bracket.
  PullReader small("[[[]]]", 3);
  std::string out;
  auto r = walk(small, out);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, ErrorKind::kNesting);
}

TEST(PullReader, ErrorTextCarriesLineAndColumn) {
  auto seen = read_all("{\n  \"a\": [1,\n  2,]\n}");
  ASSERT_FALSE(seen.ok());
  // The position is that of the closing bracket, not of the comma before it: in the third line,
  // two spaces, 2 and the comma come first, so the bracket is at column 5.
  EXPECT_EQ(seen.error().to_string(), "trailing comma at line 3 column 5");
  ReadError without_position{ErrorKind::kType, "invalid type: null, expected a string", std::nullopt};
  EXPECT_EQ(without_position.to_string(), "invalid type: null, expected a string");
}

TEST(PullReader, TypedReadsOfAnotherKindGiveTypeErrors) {
  struct Case {
    std::string_view text;
    int read;  // 0 string, 1 number, 2 bool, 3 null, 4 object, 5 array
    std::string_view message;
    // The last byte of the value, not its first: the value is read before it is described, so
    // [1,2] gives 5 and -5 gives 2.
    size_t column;
  };
  const Case cases[] = {
      {"5", 0, "invalid type: integer `5`, expected a string", 1},
      {"-5", 0, "invalid type: integer `-5`, expected a string", 2},
      {"2.5", 2, "invalid type: floating point `2.5`, expected a boolean", 3},
      {"3.0", 2, "invalid type: floating point `3.0`, expected a boolean", 3},
      {"\"a\\nb\"", 1, "invalid type: string \"a\\nb\", expected a number", 6},
      {"true", 0, "invalid type: boolean `true`, expected a string", 4},
      {"null", 1, "invalid type: null, expected a number", 4},
      {"[1,2]", 3, "invalid type: sequence, expected null", 5},
      {"{\"a\":[]}", 5, "invalid type: map, expected a sequence", 8},
      {"\"x\"", 4, "invalid type: string \"x\", expected a map", 3},
  };
  for (const auto& c : cases) {
    PullReader r(c.text);
    ReadError e;
    switch (c.read) {
      case 0: e = r.read_string().error(); break;
      case 1: e = r.read_number().error(); break;
      case 2: e = r.read_bool().error(); break;
      case 3: e = r.read_null().error(); break;
      case 4: e = r.begin_object().error(); break;
      default: e = r.begin_array().error(); break;
    }
    EXPECT_EQ(e.kind, ErrorKind::kType) << c.text;
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.position, (base::json::Position{1, c.column})) << c.text;
  }
  // A malformed value met while describing it reports the syntax fault.
  PullReader bad("[1,]");
  // Describing the list means reading through it, so the fault inside it is met before a type
  // error can be made.
  auto e = bad.read_string().error();
  EXPECT_EQ(e.kind, ErrorKind::kSyntax);
  EXPECT_EQ(e.message, "trailing comma");
}

TEST(PullReader, SkipsValuesButStillChecksThem) {
  PullReader r(R"({"skip": {"a": [1, {"b": "\u00e9"}, [], {}], "c": -0.5e3}, "keep": "v"})");
  ASSERT_TRUE(r.begin_object().ok());
  auto k1 = r.next_key();
  ASSERT_TRUE(k1.ok() && *k1 && **k1 == "skip");
  // Skipping counts as reading the value, so the next call goes on with the following key.
  ASSERT_TRUE(r.skip_value().ok());
  auto k2 = r.next_key();
  ASSERT_TRUE(k2.ok() && *k2 && **k2 == "keep");
  auto v = r.read_string();
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, "v");
  auto end = r.next_key();
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end->has_value());
  EXPECT_TRUE(r.finish().ok());

  // Skipping does not recurse as walk does, so faults checked for reading are checked again here,
  // with the same messages and positions.
  const Refused bad[] = {
      {"[1,]", ErrorKind::kSyntax, "trailing comma", 1, 4},
      {"{\"a\":1,}", ErrorKind::kSyntax, "trailing comma", 1, 8},
      {"[1 2]", ErrorKind::kSyntax, "expected `,` or `]`", 1, 4},
      {"{\"a\":1]", ErrorKind::kSyntax, "expected `,` or `}`", 1, 7},
      {"[{\"a\" 1}]", ErrorKind::kSyntax, "expected `:`", 1, 7},
      {"{3:1}", ErrorKind::kSyntax, "key must be a string", 1, 2},
      {"[\"\xff\"]", ErrorKind::kSyntax, "invalid UTF-8 inside a string", 1, 3},
      {"[01]", ErrorKind::kSyntax, "invalid number (leading zero)", 1, 3},
      {"[[[", ErrorKind::kEndOfInput, "end of input while reading a list", 1, 4},
      {"{\"a\":{", ErrorKind::kEndOfInput, "end of input while reading an object", 1, 7},
  };
  for (const auto& c : bad) {
    PullReader s(c.text);
    auto e = s.skip_value();
    ASSERT_FALSE(e.ok()) << c.text;
    EXPECT_EQ(e.error().kind, c.kind) << c.text;
    EXPECT_EQ(e.error().message, c.message) << c.text;
    EXPECT_EQ(e.error().position, (base::json::Position{c.line, c.column})) << c.text;
  }
  // Skipping does not recurse, so it takes no nesting budget and survives
  // nesting far deeper than any reader would accept.
  std::string deep = nested(100000, "[", "]");
  PullReader d(deep);
  EXPECT_TRUE(d.skip_value().ok());
  EXPECT_TRUE(d.finish().ok());
}

TEST(PullReader, UnescapedStringsAreViewsIntoTheInput) {
  // The string has to outlive the reader, since plain texts come back as pointers into it.
  std::string text = R"(["plain", "esc\"aped"])";
  PullReader r(text);
  ASSERT_TRUE(r.begin_array().ok());
  ASSERT_TRUE(*r.next_element());
  auto plain = r.read_string();
  ASSERT_TRUE(plain.ok());
  // An address inside text's buffer shows that nothing was copied. The escaped text below cannot
  // pass this way, because its decoded bytes stand nowhere in the input.
  EXPECT_GE(plain->data(), text.data());
  EXPECT_LT(plain->data(), text.data() + text.size());
  ASSERT_TRUE(*r.next_element());
  auto escaped = r.read_string();
  ASSERT_TRUE(escaped.ok());
  EXPECT_EQ(*escaped, "esc\"aped");
}

TEST(PullReader, PositionsAreAskedForInAnyOrder) {
  std::string text = "a\nbc\n\ndef";
  PullReader r(text);
  EXPECT_EQ(r.position_at(8), (base::json::Position{4, 3}));
  EXPECT_EQ(r.position_at(0), (base::json::Position{1, 1}));
  EXPECT_EQ(r.position_at(3), (base::json::Position{2, 2}));
  EXPECT_EQ(r.position_at(5), (base::json::Position{3, 1}));
  EXPECT_EQ(r.position_at(100), (base::json::Position{4, 4}));
}

}  // namespace

namespace {

// The string scanner looks at 16 and 8 bytes at a time: every kind of special
// byte must be found at every place relative to those blocks.
TEST(PullReader, FindsSpecialBytesAtEveryOffset) {
  struct Special {
    std::string_view bytes;
    std::string_view decoded;  // empty: the string is refused
  };
  const Special specials[] = {
      {"\\\"", "\""}, {"\\\\", "\\"}, {"\\u00e9", "\xc3\xa9"}, {"\xc3\xa9", "\xc3\xa9"},
      {"\x1f", ""},   {"\xff", ""},   {"\x7f", "\x7f"},       {"\xe2\x82\xac", "\xe2\x82\xac"},
  };
  for (const auto& sp : specials) {
    // Up to 39 bytes in front move the special byte through two 16-byte blocks and into a third;
    // the lengths behind it decide whether a whole block is still left at that point.
    for (size_t before = 0; before < 40; ++before) {
      for (size_t after : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{17}}) {
        std::string text = "\"" + std::string(before, 'a') + std::string(sp.bytes) + std::string(after, 'b') + "\"";
        PullReader r(text);
        auto s = r.read_string();
        if (sp.decoded.empty()) {
          ASSERT_FALSE(s.ok()) << text;
          // One for the opening quote and one because columns start at 1: with three letters in
          // front the bad byte is at column 5.
          EXPECT_EQ(s.error().position->column, before + 2) << text;
        } else {
          ASSERT_TRUE(s.ok()) << text << ": " << s.error().to_string();
          EXPECT_EQ(*s, std::string(before, 'a') + std::string(sp.decoded) + std::string(after, 'b'));
          EXPECT_TRUE(r.finish().ok());
        }
      }
    }
  }
}

// Syntax failures name their fault, one per message; type errors have none.
TEST(PullReader, SyntaxFailuresNameTheirFault) {
  using base::json::TextFault;
  struct Row {
    std::string text;
    TextFault fault;
  };
  const Row rows[] = {
      {"[1 2]", TextFault::kExpectedCommaOrListEnd}, {"{\"a\":1 2}", TextFault::kExpectedCommaOrObjectEnd},
      {"{\"a\" 1}", TextFault::kExpectedColon},      {"[1,]", TextFault::kTrailingComma},
      {"01", TextFault::kLeadingZero},                {"-a", TextFault::kInvalidNumber},
      {"\"\\uDC00\"", TextFault::kLoneSurrogate},     {"\"\xff\"", TextFault::kInvalidUtf8},
      {"[1", TextFault::kEndInList},                  {"{\"a\":1", TextFault::kEndInObject},
      {"\"a", TextFault::kEndInString},               {"1.", TextFault::kEndInNumber},
      {"tru", TextFault::kEndInValue},                {"1 2", TextFault::kTrailingContent},
      {nested(128, "[", "]"), TextFault::kNesting},
  };
  for (const Row& row : rows) {
    auto seen = read_all(row.text);
    ASSERT_FALSE(seen.ok()) << row.text;
    EXPECT_EQ(seen.error().fault, row.fault) << row.text << ": " << seen.error().to_string();
  }
  PullReader r("[true]");
  ASSERT_TRUE(r.begin_array().ok());
  ASSERT_TRUE(r.next_element().ok());
  // The list is entered first, so the failure comes from reading true as a string, with nothing
  // wrong in the text.
  auto wrong = r.read_string();
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().fault, TextFault::kNone);
}

// After rewind() the reader reads again what it read after checkpoint(),
// nesting budget included.
TEST(PullReader, RewindReadsAgainFromTheCheckpoint) {
  // A budget of 4 allows three levels, just what this text needs, so a level lost by rewinding
  // would make the second walk fail.
  PullReader r(R"({"a":[1,{"b":"x\ny"}],"c":2})", 4);
  ASSERT_TRUE(r.begin_object().ok());
  auto key = r.next_key();
  ASSERT_TRUE(key.ok() && *key == "a");
  // Taken after the key, so that a rewind lands before its value, with the outer object still
  // open.
  auto start = r.checkpoint();
  int depth = r.remaining_depth();
  std::string first;
  ASSERT_TRUE(walk(r, first).ok());
  EXPECT_EQ(r.remaining_depth(), depth);
  r.rewind(start);
  ASSERT_TRUE(r.begin_array().ok());
  EXPECT_EQ(r.remaining_depth(), depth - 1);
  // Rewinding from inside the open list also has to give its level back.
  r.rewind(start);
  std::string second;
  ASSERT_TRUE(walk(r, second).ok());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, "[u1,{\"b\":\"x\ny\"}]");
  auto next = r.next_key();
  ASSERT_TRUE(next.ok() && *next == "c");
}

// The keys of a flat object as key_or_end gives them, each member's value
// skipped, with the offset after each key and the failure that stopped the
// walk. With patterns, the k-th key read names patterns[(k + shift) % size]
// as the likely one, and `matched` counts keys that came back as the
// pattern's own name.
std::string key_walk(std::string_view text, const std::vector<KeyPattern>* patterns, size_t shift,
                     int* matched = nullptr) {
  PullReader r(text);
  std::string out;
  // The calls used here return a bool and leave the error in the reader, so it is fetched from
  // there. Fault, message and position go into the text, so two walks match only if they fail
  // alike.
  auto failure = [&] {
    const ReadError& e = r.failure();
    out += fmt::format("! {} {}", static_cast<int>(e.fault), e.message);
    if (e.position) out += fmt::format(" {}:{}", e.position->line, e.position->column);
    return out;
  };
  ValueKind kind;
  if (!r.peek_kind(kind)) return failure();
  if (kind != ValueKind::kObject) return "not an object";
  if (!r.open_object()) return failure();
  // No bound is needed: the loop ends at the closing brace or at the first failure.
  for (size_t k = 0;; ++k) {
    std::string_view key;
    bool done = false;
    bool ok = false;
    if (patterns != nullptr) {
      // With shift 1 the first key is expected to be patterns[1], the next one patterns[2], and so
      // on round the list, so guesses are right or wrong depending on text and shift.
      const KeyPattern& likely = (*patterns)[(k + shift) % patterns->size()];
      ok = r.key_or_end(key, done, likely);
      // Addresses are compared, not texts: a key equal to the name but read from the input has
      // another address and does not count.
      if (ok && !done && matched != nullptr && key.data() == likely.name.data()) ++*matched;
    } else {
      ok = r.key_or_end(key, done);
    }
    if (!ok) return failure();
    if (done) return out + fmt::format("}} {}", r.offset());
    // The offset after the key shows whether both ways consumed the same spaces and colon.
    out += fmt::format("{} {}, ", key, r.offset());
    auto skipped = r.skip_value();
    if (!skipped.ok()) return out + "! " + skipped.error().to_string();
  }
}

// Expected keys are matched in place with one look at 16 bytes when that
// many are left, the way any other key is read otherwise: every text, cut
// anywhere or with room after it, reads alike whichever key is expected.
TEST(PullReader, ExpectedKeysReadLikeAnyOther) {
  // Names around the 16 bytes looked at: `"name":` takes the name's length + 3.
  const std::vector<std::string_view> names = {"a", "type", "content_13_by", "fourteen_bytes", "fifteen_bytes__",
                                               "sixteen_bytes___", "a_name_twenty_four_bytes", ""};
  // content_13_by takes exactly 16 bytes with its quotes and colon, fourteen_bytes takes 17. The
  // patterns keep the order of names, which the check of in_order at the end relies on.
  std::vector<KeyPattern> patterns;
  for (std::string_view n : names) patterns.emplace_back(n);
  const std::string in_order =
      R"({"a":1,"type":"t","content_13_by":[1,{"a":2}],"fourteen_bytes":{},"fifteen_bytes__":null,)"
      R"("sixteen_bytes___":true,"a_name_twenty_four_bytes":"x","other":0})";
  const std::string_view texts[] = {
      in_order,
      R"({"type":1,"a":2,"sixteen_bytes___":3,"content_13_by":4,"a_name_twenty_four_bytes":5})",
      "{ \"a\" : 1 ,\n \"type\":2,\t\"content_13_by\"\r\n:3 , \"fourteen_bytes\" :4,\"fifteen_bytes__\"  :5}",
      R"({"a" :1,"type"	:2,"content_13_by" :3,"fourteen_bytes" :4,"a_name_twenty_four_bytes" :5})",
      R"({"\u0061":1,"typ\u0065":2,"content_13_b\u0079":3,"a_name_twenty_four_byte\u0073":4})",
      R"({"ab":1,"typ":2,"type ":3,"fourteen_bytesX":4,"fifteen_bytes_":5,"a_name_twenty_four_bytes_":6})",
      R"({"a_name_twenty_four_byteZ":1,"sixteen_bytes__Z":2,"fifteen_bytes_Z":3,"fourteen_byteZ":4})",
      R"({})", R"({ })", R"({,"a":1})", R"({"a":1,})", R"({"a":1,,"type":2})", R"({"a":1 "type":2})",
      R"({"a" 1})", R"({"type"})", R"({"type":})", R"({1:2})", R"({"a":1,"ty\qpe":2})",
      R"({"a":1,"type":2,"content_13_by":3,"fourteen_bytes":4,"fifteen_bytes__":5,"sixteen_bytes___")",
  };
  // Twenty spaces leave more than 16 bytes behind the text, so a look of that size has room even
  // at its end.
  const std::string room(20, ' ');
  int matched = 0;
  for (std::string_view whole : texts) {
    std::vector<std::string> variants;
    // Cutting after each byte makes the text end inside keys, escapes and values and around
    // colons, where a look ahead must not reach past the end. The last cut is the whole text.
    for (size_t cut = 1; cut <= whole.size(); ++cut) variants.emplace_back(whole.substr(0, cut));
    variants.push_back(std::string(whole) + room);
    for (const std::string& text : variants) {
      // Reading without patterns sets the standard for the same text.
      std::string expected = key_walk(text, nullptr, 0);
      // Eight shifts put each key against each pattern in turn.
      for (size_t shift = 0; shift < patterns.size(); ++shift) {
        EXPECT_EQ(key_walk(text, &patterns, shift, &matched), expected) << text << " shift " << shift;
      }
    }
  }
  // The compact text in the names' order finds each expected key in place.
  int in_place = 0;
  // The spaces do not show in the result, since the last offset is taken at the closing brace.
  EXPECT_EQ(key_walk(in_order + room, &patterns, 0, &in_place), key_walk(in_order, nullptr, 0));
  // Seven of the eight keys have their own name as the guess; the last, other, meets the empty
  // name.
  EXPECT_EQ(in_place, 7);
  // Guards against the comparison passing only because no key was ever matched in place.
  EXPECT_GT(matched, 0);
}

}  // namespace
