// Reading and writing the cache's records: the files' exact forms, what reads and
// what fails, and the split of manifest entries.
#include <gtest/gtest.h>

#include "columnar/records.h"

namespace {

using namespace columnar;

TEST(ColumnarRecords, MetaReadsAndFailsAsTheFileRulesSay) {
  struct Case {
    const char* text;
    bool ok;
    // An empty part is found in every string, so such a case demands a failure without fixing its
    // wording.
    const char* error_part;
  };
  // Unknown members are ignored, while a required member that is missing or given twice fails.
  // Whole numbers must be written as such: 1.0 is refused as a version although its value is
  // integral, and a size can't be negative.
  const Case cases[] = {
      {R"({"exportVersion":1,"complete":false,"attributes":{},"extra":[1]})", true, ""},
      {R"({"exportVersion":1,"attributes":{}})", false, "complete"},
      {R"({"exportVersion":1,"complete":true,"complete":false,"attributes":{}})", false, "complete"},
      {R"({"exportVersion":1.0,"complete":true,"attributes":{}})", false, ""},
      {R"({"exportVersion":1,"complete":true})", false, "attributes"},
      {R"({"exportVersion":1,"complete":true,"attributes":{"a":{"key":"k","fetchedAt":1,"size":-1,"empty":false}}})",
       false, ""},
      {R"({"exportVersion":1,"complete":true,"attributes":{"a":{"key":"k","fetchedAt":1.5,"size":1,"empty":false}}})",
       false, ""},
  };
  for (const auto& c : cases) {
    auto meta = parse_generation_meta(c.text);
    EXPECT_EQ(meta.ok(), c.ok) << c.text;
    if (!meta.ok()) {
      EXPECT_NE(meta.error().find(c.error_part), std::string::npos) << meta.error();
    }
  }
}

// Repetition is judged by level: a repeated field of the record is an error, but a repeated name
// inside the attributes map lets the later member win.
TEST(ColumnarRecords, RepeatedAttributeKeepsTheLaterMemberAndNullsRoundTrip) {
  // The members come in a different order from the one the writer uses, so reading can't depend on
  // order.
  auto meta = parse_generation_meta(
      R"({"attributes":{"a":{"key":"first","fetchedAt":-5,"size":1,"empty":false},)"
      R"("a":{"key":"second","etag":null,"fetchedAt":-5,"size":2,"empty":true}},"complete":true,"exportVersion":-3})");
  ASSERT_TRUE(meta.ok()) << meta.error();
  ASSERT_EQ(meta->attributes.size(), 1u);
  EXPECT_EQ(meta->attributes.at("a").key, "second");
  // A field left out reads as unset, just like an explicit null, and is written back as null.
  EXPECT_FALSE(meta->last_synced_at.has_value());
  // The text is compared whole because the writer's member order is fixed. Size 2 beside empty
  // true passes through unchanged: the reader doesn't reconcile the two.
  EXPECT_EQ(generation_meta_text(*meta),
            R"({"exportVersion":-3,"complete":true,"lastSyncedAt":null,"lastRevalidatedAt":null,)"
            R"("attributes":{"a":{"key":"second","etag":null,"fetchedAt":-5,"size":2,"empty":true,"crc32":null}}})");
  // The checksum a meta keeps reads back, beside members no version of the cache writes.
  auto checked = parse_generation_meta(
      R"({"exportVersion":1,"complete":false,"attributes":{"a":{"key":"k","fetchedAt":1,"size":3,"empty":false,)"
      R"("crc32":"352441c2","later":[1]}},"later":{}})");
  ASSERT_TRUE(checked.ok()) << checked.error();
  // The checksum is kept as text, not turned into a number.
  EXPECT_EQ(checked->attributes.at("a").crc32, "352441c2");
}

TEST(ColumnarRecords, StateAndSnapshotForms) {
  // Unlike the meta, the state has no required members, so an empty object is valid.
  auto state = parse_db_state("{}");
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(db_state_text(*state), R"({"currentVersion":null,"previousVersion":null})");

  // A snapshot may also be an array of its fields in order: version 7, saved at 9, no entries.
  auto positional = parse_manifest_snapshot("[7, 9, []]");
  ASSERT_TRUE(positional.ok()) << positional.error();
  EXPECT_EQ(positional->export_version, 7);
  auto short_form = parse_manifest_snapshot("[7]");
  ASSERT_FALSE(short_form.ok());
  // The message has to name the 3 elements expected, not merely say that the array is wrong.
  EXPECT_NE(short_form.error().find("3"), std::string::npos) << short_form.error();

  // Inside an entry a repeated field is an error, even though both values are valid strings.
  auto duplicate = parse_manifest_snapshot(
      R"({"exportVersion":1,"savedAt":2,"entries":[{"attribute":"a","attribute":"b","key":"k"}]})");
  ASSERT_FALSE(duplicate.ok());
  EXPECT_NE(duplicate.error().find("attribute"), std::string::npos);

  ManifestSnapshot snapshot{5, 6, {{"index", "k0"}, {"a", "k1"}}};
  // The entries have no URL, and the text has no member for one, not even a null.
  EXPECT_EQ(manifest_snapshot_text(snapshot),
            R"({"exportVersion":5,"savedAt":6,"entries":[{"attribute":"index","key":"k0"},{"attribute":"a","key":"k1"}]})");
}

TEST(ColumnarRecords, ManifestEntriesFromArgumentValues) {
  // One list may mix both forms of an entry, arrays by position and objects by name. A null in
  // third place means no URL.
  auto entries = manifest_entries_from_value(nlohmann::ordered_json::parse(
      R"([["a","k",null],{"attribute":"b","key":"k2","url":"http://x"}])"));
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_EQ((*entries)[0], (ManifestEntry{"a", "k", std::nullopt}));
  EXPECT_EQ((*entries)[1].url, "http://x");
  // A bare string is not an entry, although it could pass for an attribute name.
  EXPECT_FALSE(manifest_entries_from_value(nlohmann::ordered_json::parse(R"(["a"])")).ok());
}

TEST(ColumnarRecords, OnlyTheExactIndexNameSplitsOff) {
  // Neither a capital letter nor a trailing space counts as the index. Both real index entries are
  // kept despite the repeated name, and each half keeps the input order.
  auto split = split_index_entries({{"Index", "1", {}}, {"index", "2", {}}, {"index ", "3", {}}, {"index", "4", {}}});
  ASSERT_EQ(split.index.size(), 2u);
  EXPECT_EQ(split.index[0].key, "2");
  EXPECT_EQ(split.index[1].key, "4");
  ASSERT_EQ(split.rest.size(), 2u);
  EXPECT_EQ(split.rest[0].key, "1");
  EXPECT_EQ(split.rest[1].key, "3");
}

}  // namespace
