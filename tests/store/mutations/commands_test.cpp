// local_mutate and the media commands over a store state whose research databases
// are real ones: results, errors, and which change notice follows which mutation.
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "store/commands/local_query.h"
#include "store/commands/media_commands.h"
#include "store/commands/mutate_command.h"
#include "store/commands/registry_commands.h"
#include "store/localdb/events.h"
#include "store/localdb/open_database.h"
#include "store/state/startup.h"
#include "store/support/temp_dir.h"

namespace {

using store::StoreError;
using store::commands::Json;
using store::commands::StoreChanged;
namespace cmd = store::commands;

// Returns the standard padded alphabet form, which is what the name header must carry; "n" becomes
// "bg==". Bytes that are not valid UTF-8 are encoded as they are, so a test can build a header
// that decodes to bad text.
std::string base64(std::string_view text) {
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_encoded_len counts the terminating NUL, so the last character is dropped; for
  // "n" that is 5 down to 4. Left in, the NUL would become part of the header value.
  out.resize(out.size() - 1);
  return out;
}

// Gives each test its own store with one real research database, whose id is in db_. The mutate
// helper passes emit_, so the notices it causes collect in events_ until take_events empties it.
// dir_ is declared before state_, so the state is destroyed before the directory object its files
// live under.
class StoreMutateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    store::state::ResearchDatabaseSeam seam{store::localdb::open_database, store::localdb::write_creation_event};
    state_ = store::state::new_store_state(dir_ / "store", seam);
    // The creation runs with an emitter that does nothing, so events_ is still empty when the test
    // body starts.
    auto created = cmd::local_db_create(*state_, [](const StoreChanged&) {}, "Research", "org");
    ASSERT_TRUE(created.ok()) << created.error().message;
    db_ = (*created)["id"].get<std::string>();
  }
  // MutateCall is filled by position, so the step has to stay in the fifth place. Without a step
  // the call carries only the database, the mutation name and the arguments.
  cmd::JsonResult mutate(const std::string& fn, const Json& args, std::optional<std::string> step = std::nullopt) {
    return cmd::local_mutate(*state_, emit_, cmd::MutateCall{db_, fn, args, std::nullopt, std::move(step), std::nullopt});
  }
  // The lookup returns views into headers_, which is why the map is kept in the fixture and not in
  // the lambda. A second call replaces the map, so an earlier lookup would then answer from the
  // new values.
  cmd::HeaderLookup headers(std::map<std::string, std::string> values) {
    headers_ = std::move(values);
    return [this](std::string_view name) -> std::optional<std::string_view> {
      auto it = headers_.find(std::string(name));
      if (it == headers_.end()) return std::nullopt;
      return std::string_view(it->second);
    };
  }
  // Hands over the notices recorded so far and leaves the list empty, so each check sees only what
  // happened since the previous one.
  std::vector<StoreChanged> take_events() { return std::exchange(events_, {}); }

  store::testing::TempDir dir_;
  std::shared_ptr<store::state::StoreState> state_;
  std::string db_;
  std::map<std::string, std::string> headers_;
  std::vector<StoreChanged> events_;
  cmd::ChangeEmitter emit_ = [this](const StoreChanged& c) { events_.push_back(c); };
};

TEST_F(StoreMutateCommands, NoticesByMutationName) {
  struct Case {
    std::string fn;
    Json result;
    std::optional<bool> registry;  // none: no notice
  };
  // The result matters only for some names: notes:submitSnapshot gives a notice when its result
  // holds a boolean true under "values", while the string "true" or a null result gives none.
  const Case cases[] = {
      {"pages:rename", nullptr, false},
      {"values:update", nullptr, false},
      {"databases:rename", nullptr, true},
      {"operations:finalize", nullptr, true},
      {"records:cache", nullptr, std::nullopt},
      {"notes:submitSteps", Json{{"status", "synced"}}, std::nullopt},
      {"notes:submitSnapshot", Json{{"values", true}}, false},
      {"notes:submitSnapshot", Json{{"values", "true"}}, std::nullopt},
      {"notes:submitSnapshot", nullptr, std::nullopt},
      {"snapshots:submit", nullptr, false},
  };
  for (const auto& c : cases) {
    auto change = cmd::mutation_change("d", c.fn, c.result);
    // Presence is asserted before the content, so a case that expects no notice never reaches the
    // comparison below.
    ASSERT_EQ(change.has_value(), c.registry.has_value()) << c.fn;
    if (change) {
      EXPECT_EQ(*change, (StoreChanged{"d", *c.registry})) << c.fn;
    }
  }
}

TEST_F(StoreMutateCommands, MutateRunsOnTheRealDatabase) {
  auto page = mutate("pages:insert", {{"type", "table"}, {"name", "T"}}, "s1");
  ASSERT_TRUE(page.ok()) << page.error().message;
  EXPECT_EQ(take_events(), (std::vector<StoreChanged>{{db_, false}}));
  // A product changes a count that the database list shows, so its notice has the registry flag
  // set, unlike the page insert before it.
  auto product = mutate("products:insert", {{"name", "P"}});
  ASSERT_TRUE(product.ok());
  EXPECT_EQ(take_events(), (std::vector<StoreChanged>{{db_, true}}));
  auto listed = cmd::local_db_list(*state_);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ((*listed)[0]["counts"]["product"], 1);

  // Both refusals, the unknown mutation and the unknown database, must come back as errors without
  // a notice; the last line checks that for the two together.
  EXPECT_EQ(mutate("pages:delete", Json::object()).error(), StoreError::io("unsupported local mutation: pages:delete"));
  EXPECT_EQ(cmd::local_mutate(*state_, emit_, {"nope", "pages:rename", Json::object(), {}, {}, {}}).error(),
            StoreError::io("unknown local database: nope"));
  EXPECT_TRUE(take_events().empty());
}

TEST_F(StoreMutateCommands, DeepChartConfigIsRefusedAndTheDatabaseStaysReadable) {
  auto page = mutate("pages:insert", {{"type", "chart"}, {"name", "C"}});
  ASSERT_TRUE(page.ok()) << page.error().message;
  // A shallow chart goes in first, so that the query at the end has one good row to find.
  ASSERT_TRUE(mutate("charts:insert", {{"page", *page}, {"config", {{"a", 1}}}}).ok());
  Json config = Json::object();
  // Each pass wraps the previous object in one more "k", which gives 3001 nested objects. Moving
  // avoids copying the whole chain on every pass.
  for (int i = 0; i < 3000; ++i) config = Json{{"k", std::move(config)}};
  auto refused = mutate("charts:insert", {{"page", *page}, {"config", std::move(config)}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, StoreError::Kind::Io);
  // Reading all charts back proves that the refused config was not stored: only the shallow one is
  // listed, and the query itself still works.
  auto charts = cmd::local_query(*state_, db_, "charts_all", Json::object());
  ASSERT_TRUE(charts.ok()) << charts.error().message;
  EXPECT_EQ(charts->size(), 1u);
}

TEST_F(StoreMutateCommands, MediaPutGetAndFile) {
  cmd::Bytes pdf = {'%', 'P', 'D', 'F'};
  // The name travels as base64 because it is not plain ASCII. The hash value is not valid UTF-8,
  // and the put must succeed all the same.
  auto put = cmd::local_media_put(*state_, headers({{"db", db_}, {"name", base64("Bericht Grün.PDF")}, {"mime", "x"},
                                                    {"hash", "h\xff"}}),
                                  &pdf);
  ASSERT_TRUE(put.ok()) << put.error().message;
  std::string key = (*put)["key"];
  EXPECT_EQ((*put)["size"], 4);
  EXPECT_EQ(*cmd::local_media_get_bytes(*state_, db_, key), pdf);

  auto placed = cmd::local_media_file(*state_, db_, key);
  ASSERT_TRUE(placed.ok()) << placed.error().message;
  std::filesystem::path path = (*placed)["path"].get<std::string>();
  // The extension comes from the name and is lowercased, ".PDF" to ".pdf"; the mime "x" plays no
  // part.
  EXPECT_EQ(path, state_->media_blob_path(db_) / (key + ".pdf"));
  EXPECT_EQ(std::filesystem::file_size(path), 4u);
  auto written = std::filesystem::last_write_time(path);
  // Asking again gives the same path, and the unchanged write time shows that the file already in
  // place was not written a second time.
  EXPECT_EQ(*cmd::local_media_file(*state_, db_, key), *placed);
  EXPECT_EQ(std::filesystem::last_write_time(path), written);

  cmd::Bytes empty;
  // An empty body is a valid file of size 0. It differs from a null body pointer, which is
  // refused.
  auto bare = cmd::local_media_put(*state_, headers({{"db", db_}, {"name", base64("scan")}, {"mime", "image/png"}}), &empty);
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ((*bare)["size"], 0);
  std::string bare_key = (*bare)["key"];
  std::string bare_path = (*cmd::local_media_file(*state_, db_, bare_key))["path"];
  // "scan" has no extension, so the mime type supplies ".png".
  EXPECT_EQ(std::filesystem::path(bare_path).filename(), bare_key + ".png");
  EXPECT_TRUE(take_events().empty());
}

TEST_F(StoreMutateCommands, MediaRefusals) {
  cmd::Bytes bytes = {1, 2};
  struct Case {
    std::map<std::string, std::string> headers;
    bool raw;
    std::string message;
  };
  // A db header with non-ASCII bytes counts as missing. Of the bad names, "bg" lacks its padding,
  // "bh==" has leftover bits that are not zero (the canonical form is "bg=="), and the third
  // decodes to bytes that are not UTF-8.
  const Case cases[] = {
      {{}, true, "missing header: db"},
      {{{"db", db_}, {"name", base64("n")}}, true, "missing header: mime"},
      {{{"db", db_ + "\xc3\xa9"}, {"name", base64("n")}, {"mime", "m"}}, true, "missing header: db"},
      {{{"db", db_}, {"name", "bg"}, {"mime", "m"}}, true, "name header must be base64-encoded UTF-8"},
      {{{"db", db_}, {"name", base64("\xff\xfe")}, {"mime", "m"}}, true, "name header must be base64-encoded UTF-8"},
      {{{"db", db_}, {"name", "bh=="}, {"mime", "m"}}, true, "name header must be base64-encoded UTF-8"},
      {{{"db", db_}, {"name", base64("n")}, {"mime", "m"}}, false, "expected raw body"},
      {{{"db", "../x"}, {"name", base64("n")}, {"mime", "m"}}, true, "invalid path segment: ../x"},
  };
  for (const auto& c : cases) {
    auto result = cmd::local_media_put(*state_, headers(c.headers), c.raw ? &bytes : nullptr);
    ASSERT_FALSE(result.ok()) << c.message;
    EXPECT_EQ(result.error(), StoreError::io(c.message));
  }
  // Captures bytes by reference, so changing the vector between two calls changes what is stored.
  auto keyed = [&](const std::string& key) {
    return cmd::local_media_put_keyed(*state_, headers({{"db", db_}, {"key", key}}), &bytes);
  };
  ASSERT_TRUE(keyed("a.layout.json").ok());
  bytes = {3};
  // A keyed put to an existing key replaces the content, as the read below shows.
  ASSERT_TRUE(keyed("a.layout.json").ok());
  EXPECT_EQ(*cmd::local_media_get_bytes(*state_, db_, "a.layout.json"), cmd::Bytes{3});
  // The suffix is matched by case, and a plain ".json" is not enough.
  for (const char* key : {"a.LAYOUT.json", "a.json"})
    EXPECT_EQ(keyed(key).error(),
              StoreError::io(std::string("media_put_keyed only accepts .layout.json or .md.json keys, got ") + key));
  EXPECT_EQ(cmd::local_media_get_bytes(*state_, db_, "nope").error(), StoreError::io("media nope not found"));
  EXPECT_EQ(cmd::local_media_file(*state_, db_, "nope").error(), StoreError::io("media nope not found"));
  // The key was stored above and can be read as bytes, yet it is refused when a file path is asked
  // for.
  EXPECT_EQ(cmd::local_media_file(*state_, db_, "a.layout.json").error(),
            StoreError::io("invalid path segment: a.layout.json"));
}

TEST(MediaFileExtension, FromNameThenMime) {
  struct Case {
    const char* name;
    const char* mime;
    const char* extension;
  };
  // A leading dot or a dot in a directory name starts no extension, and "report." has an empty
  // one, so these fall back to the mime type. "a.tär" and "a.b-c" do have an extension, but with
  // characters that are not accepted, and they yield none at all without trying the mime type.
  const Case cases[] = {
      {"photo.JPG", "image/png", "jpg"}, {"scan", "image/png", "png"},       {"scan", "text/plain", ""},
      {".hidden", "image/gif", "gif"},   {"dir.v2/file", "image/webp", "webp"}, {"a.tär", "application/pdf", ""},
      {"a.b-c", "application/pdf", ""},  {"report.", "application/pdf", "pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(cmd::media_file_extension(c.name, c.mime), c.extension) << c.name;
}

}  // namespace
