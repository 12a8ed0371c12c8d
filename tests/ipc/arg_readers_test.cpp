// The argument readers' texts, byte for byte, over every reader kind.
#include "ipc/arg_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/json/command_body.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds a message with a parsed JSON body and no webview set. `body` must be valid JSON text,
// since Json::parse throws otherwise.
framework::InvokeMessage json_message(const char* command, const char* body) {
  framework::InvokeMessage m;
  m.command = command;
  m.body = Json::parse(body);
  return m;
}

// Runs a reader and gives "ok <value as JSON>" or "err <error JSON>".
template <typename R>
std::string outcome(const R& result, const std::function<Json(const typename R::value_type&)>& show) {
  // Both branches end in dumped JSON, so a string value or error text shows up with its quotes and
  // escapes, and one string comparison checks success, value and wording together.
  if (result.ok()) return "ok " + show(result.value()).dump();
  return "err " + result.error().dump();
}

// An empty optional becomes JSON null, so in the table below a key that is missing and a key that
// is explicitly null both read as "ok null" for the optional readers.
template <typename T>
Json show_optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

TEST(ArgReaders, TextsOfEveryFailure) {
  // One row: the reader is run on member `key` of `body`, and its outcome text must equal
  // `expected`. `read` is a plain function pointer, so the lambdas that fill it must not capture
  // anything.
  struct Case {
    const char* command;
    const char* key;
    const char* body;
    std::string (*read)(const ipc::CommandArgItem&);
    const char* expected;
  };
  auto str = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::string_arg_from_command(i), [](const std::string& s) { return Json(s); });
  };
  auto opt_bool = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::optional_bool_arg_from_command(i), show_optional<bool>);
  };
  auto opt_str = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::optional_string_arg_from_command(i), show_optional<std::string>);
  };
  auto opt_i64 = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::optional_i64_arg_from_command(i), show_optional<std::int64_t>);
  };
  // The value is passed through unchanged, which makes an explicit null a success here ("ok
  // null"), while a missing key is still an error. The string reader differs: it refuses null as
  // the wrong type.
  auto json = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::json_arg_from_command(i), [](const Json& j) { return j; });
  };
  auto pages = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::optional_u32_list_arg_from_command(i), show_optional<std::vector<std::uint32_t>>);
  };
  auto list = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::string_list_arg_from_command(i), [](const std::vector<std::string>& v) { return Json(v); });
  };
  auto map = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::optional_string_map_arg_from_command(i),
                   [](const std::optional<std::map<std::string, std::string>>& m) { return m ? Json(*m) : Json(nullptr); });
  };
  // The value is shown as a double, so the integer 3 in the body comes out as "ok 3.0".
  auto number = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::number_arg_from_command(i), [](double d) { return Json(d); });
  };
  auto bytes = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::bytes_arg_from_command(i), [](const framework::Bytes& b) { return Json(b); });
  };
  // A channel is compared by its id alone: "__CHANNEL__:7" gives "ok 7". Text in another form,
  // such as "7", fails with a message that has no "invalid args" prefix, unlike a missing key.
  auto channel = [](const ipc::CommandArgItem& i) {
    return outcome(ipc::channel_arg_from_command(i), [](const framework::Channel& c) { return Json(c.id()); });
  };

  // The unary plus turns each lambda into the function pointer that Case holds. The wording
  // depends on the failure: 1.5 for an i64 is an "invalid type", while 9223372036854775808, one
  // above the largest i64, is an "invalid value" because it is still an integer. In a list or map
  // the offending element is named, so [1,-2] reports `-2`.
  const Case cases[] = {
      {"store_kv_get", "key", "{}", +str,
       R"(err "invalid args `key` for command `store_kv_get`: command store_kv_get missing required key key")"},
      {"local_query", "db", R"({"db":"abc"})", +str, R"(ok "abc")"},
      {"local_query", "db", R"({"db":null})", +str,
       R"(err "invalid args `db` for command `local_query`: invalid type: null, expected a string")"},
      {"local_mutate", "silent", R"({"silent":null})", +opt_bool, "ok null"},
      {"local_mutate", "silent", R"({"silent":"yes"})", +opt_bool,
       R"(err "invalid args `silent` for command `local_mutate`: invalid type: string \"yes\", expected a boolean")"},
      {"local_tag_update", "name", R"({"id":"x","name":null})", +opt_str, "ok null"},
      {"local_tag_update", "color", R"({"id":"x"})", +opt_str, "ok null"},
      {"local_query", "params", R"({"params":null})", +json, "ok null"},
      {"local_query", "params", R"({"db":"x"})", +json,
       R"(err "invalid args `params` for command `local_query`: command local_query missing required key params")"},
      {"local_db_purge", "fence", R"({"fence":1.5})", +opt_i64,
       R"(err "invalid args `fence` for command `local_db_purge`: invalid type: floating point `1.5`, expected i64")"},
      {"local_db_purge", "fence", R"({"fence":-12})", +opt_i64, "ok -12"},
      {"local_db_purge", "fence", R"({"fence":9223372036854775808})", +opt_i64,
       R"(err "invalid args `fence` for command `local_db_purge`: invalid value: integer `9223372036854775808`, expected i64")"},
      {"local_pdf_pages_markdown", "pages", R"({"pages":[1,-2]})", +pages,
       R"(err "invalid args `pages` for command `local_pdf_pages_markdown`: invalid value: integer `-2`, expected u32")"},
      {"local_pdf_pages_markdown", "pages", R"({"pages":[1,2.5]})", +pages,
       R"(err "invalid args `pages` for command `local_pdf_pages_markdown`: invalid type: floating point `2.5`, expected u32")"},
      {"local_pdf_pages_markdown", "pages", R"({"pages":null})", +pages, "ok null"},
      {"local_pdf_pages_markdown", "pages", R"({"pages":[3,1]})", +pages, "ok [3,1]"},
      {"local_database_set_tags", "tags", R"({"tags":{"a":1}})", +list,
       R"(err "invalid args `tags` for command `local_database_set_tags`: invalid type: map, expected a sequence")"},
      {"spawn_ai_cli", "env", R"({"env":{"A":"1","B":2}})", +map,
       R"(err "invalid args `env` for command `spawn_ai_cli`: invalid type: integer `2`, expected a string")"},
      {"local_markdown_from_spans", "pageHeight", R"({"pageHeight":3})", +number, "ok 3.0"},
      {"save_file", "bytes", R"({"bytes":[0,255,256]})", +bytes,
       R"(err "invalid args `bytes` for command `save_file`: invalid value: integer `256`, expected u8")"},
      {"mcp_start", "onCall", R"({"onCall":"7"})", +channel,
       R"(err "invalid channel value `7`, expected a string in the `__CHANNEL__:ID` format")"},
      {"mcp_start", "onCall", R"({"onCall":"__CHANNEL__:7"})", +channel, "ok 7"},
      {"mcp_start", "onCall", "{}", +channel,
       R"(err "invalid args `onCall` for command `mcp_start`: command mcp_start missing required key onCall")"},
  };
  for (const auto& c : cases) {
    auto message = json_message(c.command, c.body);
    // The reader returns a std::string, so this compares contents and not pointers. The streamed
    // command, key and body tell which row failed.
    EXPECT_EQ(c.read({c.command, c.key, message}), c.expected) << c.command << " " << c.key << " " << c.body;
  }
}

// A long byte list arrives as its bytes: the bytes reader takes them as they are, and
// every other reader sees the list, as before.
TEST(ArgReaders, ALongByteListReadsAsTheListItStandsFor) {
  // Writes 5000 numbers, with a comma before each but the first. `i % 200` keeps them between 0
  // and 199, so each fits in a byte, and the first is 0, which the string list error further down
  // names.
  std::string list = "[";
  for (int i = 0; i < 5000; ++i) list += (i ? "," : "") + std::to_string(i % 200);
  list += "]";
  framework::InvokeMessage m;
  m.command = "local_db_import_bundle";
  m.body = *base::json::parse_command_body(R"({"bytes":)" + list + "}");
  // Makes sure the parser really stored the member as binary. If it had kept an ordinary array,
  // the comparisons below would pass without touching the binary path.
  ASSERT_TRUE(std::get<Json>(m.body)["bytes"].is_binary());
  // Json::parse keeps the same text as an ordinary array of numbers, which is the form the readers
  // are held to.
  const Json plain = Json::parse(list);
  auto bytes = ipc::bytes_arg_from_command({m.command, "bytes", m});
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(Json(*bytes), plain);
  EXPECT_EQ(*ipc::json_arg_from_command({m.command, "bytes", m}), plain);
  // The first `*` opens the result and the second the optional inside it.
  EXPECT_EQ(**ipc::optional_json_arg_from_command({m.command, "bytes", m}), plain);
  EXPECT_EQ(Json(**ipc::optional_u32_list_arg_from_command({m.command, "bytes", m})), plain);
  // The error names an element and its type, `0`, as it would for an ordinary list; nothing in the
  // text gives away the binary storage. The string reader below likewise reports a "sequence".
  EXPECT_EQ(ipc::string_list_arg_from_command({m.command, "bytes", m}).error().dump(),
            R"("invalid args `bytes` for command `local_db_import_bundle`: invalid type: integer `0`, expected a string")");
  EXPECT_EQ(ipc::string_arg_from_command({m.command, "bytes", m}).error().dump(),
            R"("invalid args `bytes` for command `local_db_import_bundle`: invalid type: sequence, expected a string")");
}

// A bytes body has no members to look up, so the reader cannot treat the key as merely absent.
// Even an optional argument is then an error, in contrast to the array body in the next test.
TEST(ArgReaders, BytesPayloadFailsEvenOptionalArguments) {
  framework::InvokeMessage m;
  m.command = "local_tag_update";
  m.body = framework::Bytes{1, 2, 3};
  auto r = ipc::optional_string_arg_from_command({m.command, "color", m});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().dump(),
            R"("invalid args `color` for command `local_tag_update`: command local_tag_update expected a value for )"
            R"(key color but the IPC call used a bytes payload")");
}

// The body [1,2] is valid JSON but has no keys, so `db` counts as missing: the required reader
// fails and the optional one succeeds.
TEST(ArgReaders, NonObjectPayloadHasNoMembers) {
  auto m = json_message("local_query", "[1,2]");
  EXPECT_FALSE(ipc::string_arg_from_command({m.command, "db", m}).ok());
  EXPECT_TRUE(ipc::optional_string_arg_from_command({m.command, "db", m}).ok());
}

}  // namespace

namespace {

// A message whose member "bytes" was spooled while its body was read, with a list of
// `length` bytes and `after` (elements that make it no byte list) at its end.
framework::InvokeMessage spooled_message(std::size_t length, const std::string& after) {
  // `after` is pasted in directly behind the last number, so it must bring its own leading comma:
  // length 2 with ",256" gives {"bytes":[0,1,256]}. With an empty `after` the list holds only
  // values from 0 to 250.
  std::string text = R"({"bytes":[)";
  for (std::size_t i = 0; i < length; ++i) text += (i ? "," : "") + std::to_string(i % 251);
  text += after + "]}";
  // A view of the part not yet handed out. It points into `text`, which therefore has to stay
  // unchanged until the body has been read.
  std::string_view rest = text;
  auto body = base::json::read_command_body(
      [&rest](char* buffer, std::size_t capacity) -> base::Result<std::size_t, std::string> {
        // Hands out at most `capacity` characters per call and drops them from the view. Once the
        // text is used up, this returns 0.
        const std::size_t n = std::min(capacity, rest.size());
        std::copy_n(rest.data(), n, buffer);
        rest.remove_prefix(n);
        return n;
      },
      {UINT64_MAX, std::filesystem::temp_directory_path(), base::json::kMinByteListLength});
  framework::InvokeMessage m;
  m.command = "local_db_import_bundle";
  m.body = std::move(body->value);
  // The spooled part has to travel with the value, because the readers are given only the message.
  m.spooled = std::move(body->spooled);
  return m;
}

}  // namespace

// A spooled list reads as the same bytes and the same list as one held in memory, and
// one that turns out not to be bytes fails the bytes readers in the same words.
TEST(ArgReaders, ASpooledByteListReadsAsItsBytes) {
  // Ten above the minimum length, so that the list is long enough to be spooled; the assertion on
  // `spooled` confirms that exactly one list was.
  const std::size_t n = base::json::kMinByteListLength + 10;
  auto m = spooled_message(n, "");
  ASSERT_EQ(m.spooled.size(), 1u);
  // The same item goes to several readers in turn, so reading a spooled list must not use it up.
  const ipc::CommandArgItem item{m.command, "bytes", m};
  auto source = ipc::byte_source_arg_from_command(item);
  ASSERT_TRUE(source.ok());
  ASSERT_TRUE(source->spooled);
  EXPECT_EQ(source->spooled->size, n);
  auto bytes = ipc::bytes_arg_from_command(item);
  ASSERT_TRUE(bytes.ok());
  ASSERT_EQ(bytes->size(), n);
  // The size alone would not show a damaged tail, so the last byte is checked against the pattern
  // it was written with. The full list then serves as the reference for the other readers.
  EXPECT_EQ((*bytes)[n - 1], (n - 1) % 251);
  const Json list = Json(*bytes);
  EXPECT_EQ(*ipc::json_arg_from_command(item), list);
  EXPECT_EQ(Json(**ipc::optional_u32_list_arg_from_command(item)), list);

  // `after` is the text added behind the valid numbers, and `reason` is the end of the error
  // message it must lead to.
  struct Case {
    std::string after;
    std::string reason;
  };
  // The faulty element comes after n valid bytes, so the fault shows only at the end of a long
  // list. In the first row a valid 1 follows "x", and the error must still name "x".
  const Case cases[] = {
      {R"(,"x",1)", "invalid type: string \"x\", expected u8"},
      {",256", "invalid value: integer `256`, expected u8"},
      {",-1", "invalid value: integer `-1`, expected u8"},
      {",2.5", "invalid type: floating point `2.5`, expected u8"},
      {",[1]", "invalid type: sequence, expected u8"},
  };
  for (const auto& c : cases) {
    auto faulty = spooled_message(n, c.after);
    const ipc::CommandArgItem at{faulty.command, "bytes", faulty};
    const std::string text = "invalid args `bytes` for command `local_db_import_bundle`: " + c.reason;
    // The error value is a JSON string, so the expected text is wrapped in Json before comparing.
    // Both bytes readers must give the same words.
    EXPECT_EQ(ipc::bytes_arg_from_command(at).error().value, Json(text)) << c.after;
    EXPECT_EQ(ipc::byte_source_arg_from_command(at).error().value, Json(text)) << c.after;
    // The same list held in memory fails the bytes reader in the same words.
    auto held = spooled_message(10, c.after);
    EXPECT_EQ(ipc::bytes_arg_from_command({held.command, "bytes", held}).error().value, Json(text)) << c.after;
    // Only the failure is checked here, not its wording.
    EXPECT_FALSE(ipc::json_arg_from_command(at).ok()) << c.after;
  }
}
