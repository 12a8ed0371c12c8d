// The removed-document rule, the id-set query and attachment naming of the export.
#include "store/bundle/removed_rule.h"

#include <gtest/gtest.h>

#include "store/bundle/bundle_fixture.h"
#include "store/bundle/attachment_names.h"

namespace {

using store::bundle::Json;
using store::bundle::TextSet;

// The rows run in order against one set of left-out ids, and a refused row adds its own _id to it,
// so moving or dropping a row can change the verdict of a later one.
TEST(RemovedRule, DecidesPerTableAndCollectsTheIdsLeftOut) {
  const TextSet records = {"p-gone", "US2", "paper-gone"};
  const TextSet attributes = {"attr-gone"};
  struct Case {
    const char* table;
    const char* doc;
    bool kept;
  };
  // A deletedAt of 0, the empty text or false counts as removed just as 5 does; null does not. The
  // databases row is kept despite its deletedAt. An attribute is split at the plus sign, so
  // US3+US2 is refused for its second piece, while US3+US4 names nothing removed.
  const Case cases[] = {
      {"pages", R"({"_id":"a","deletedAt":null})", true},
      {"pages", R"({"_id":"b","deletedAt":0})", false},
      {"pages", R"({"_id":"c","deletedAt":""})", false},
      {"pages", R"({"_id":"d","settings":{"record":"paper-gone"}})", false},
      {"pages", R"({"_id":"e","settings":{"record":"alive"}})", true},
      {"charts", R"({"_id":"c1","page":"d"})", false},  // its page was left out above
      {"charts", R"({"_id":"c2","page":"a"})", true},
      {"values", R"({"_id":"v1","record":"US1","attribute":"US3+US2"})", false},
      {"values", R"({"_id":"v2","record":"US1","attribute":"US3+US4"})", true},
      {"values", R"({"_id":"v3","record":"p-gone","attribute":"x"})", false},
      {"values", R"({"_id":"v4","record":"p","attribute":"attr-gone"})", false},
      {"products", R"({"_id":"p-gone","deletedAt":5})", false},
      {"attributes", R"({"_id":"attr","deletedAt":false})", false},
      {"databases", R"({"_id":"db","deletedAt":5})", true},
      {"products", R"({"deletedAt":1})", false},  // no _id: the empty text joins the set
      {"charts", R"({"_id":"c3"})", false},      // no page: the empty text is now left out
      {"values", R"([1,2])", true},
  };
  // The growing set starts as a copy because records is passed beside it on each call and must
  // stay as it was. Chart c1 depends on the growing one: its page d is not in records, but joins
  // ids when that page is refused.
  TextSet ids = records;
  for (const auto& c : cases) {
    EXPECT_EQ(store::bundle::keep_unless_removed(c.table, records, attributes, ids, Json::parse(c.doc)), c.kept)
        << c.table << " " << c.doc;
  }
  // These are the ids of the refused rows except p-gone, which was in the set from the start and
  // so would prove nothing.
  for (const char* id : {"b", "c", "d", "c1", "v1", "v3", "v4", "attr", "", "c3"}) {
    EXPECT_TRUE(ids.count(id)) << id;
  }
  EXPECT_FALSE(ids.count("a") || ids.count("v2") || ids.count("db"));
}

// The pieces of a++b are a, the empty text and b, and a leading separator gives an empty first
// piece. A piece must equal a member of the set as a whole, so ab does not match a.
TEST(RemovedRule, SplitPiecesIncludeEmptyOnes) {
  EXPECT_TRUE(store::bundle::any_split_piece_in_set("a++b", '+', {""}));
  EXPECT_TRUE(store::bundle::any_split_piece_in_set("+a", '+', {""}));
  EXPECT_FALSE(store::bundle::any_split_piece_in_set("a+b", '+', {""}));
  EXPECT_TRUE(store::bundle::any_split_piece_in_set("a+b", '+', {"b"}));
  EXPECT_FALSE(store::bundle::any_split_piece_in_set("ab", '+', {"a"}));
}

class IdSet : public store::localdb::testing::ResearchDbTest {};

TEST_F(IdSet, ReadsTextColumnsAndRefusesOthers) {
  auto ids = store::bundle::query_id_set(db(), "SELECT 'x' UNION ALL SELECT 'x' UNION ALL SELECT 'y'");
  ASSERT_TRUE(ids.ok());
  EXPECT_EQ(*ids, (TextSet{"x", "y"}));
  // An integer column fails the query instead of being turned into the text 1.
  auto numbers = store::bundle::query_id_set(db(), "SELECT 1");
  ASSERT_FALSE(numbers.ok());
  EXPECT_EQ(numbers.error().kind, store::StoreError::Kind::Sqlite);
  // SQLite reads an unbound parameter as NULL, which is not text either, so the call must fail
  // rather than return an empty set.
  EXPECT_FALSE(store::bundle::query_id_set(db(), "SELECT ?1").ok());
}

TEST(AttachmentNames, FollowTheNamingRule) {
  struct Row {
    const char* name;
    const char* key;
    const char* mime;
    const char* file;
  };
  // Row order matters within an archive: in the second, photo-2.png is already taken, so the
  // repeated photo.png skips to photo-3.png. In the third, a name of dots alone falls back to its
  // key, a final dot is enough to keep the MIME extension off, and A.png and a.png count as
  // different names.
  const std::vector<std::vector<Row>> archives = {
      {{"photo.png", "k1", "image/png", "photo.png"},
       {"photo.png", "k2", "image/png", "photo-2.png"},
       {"photo.png", "k3", "image/png", "photo-3.png"}},
      {{"photo-2.png", "k1", "", "photo-2.png"},
       {"photo.png", "k2", "", "photo.png"},
       {"photo.png", "k3", "", "photo-3.png"}},
      {{"../x/y.txt", "k", "", "_x_y.txt"},
       {"", "k1", "image/png", "k1.png"},
       {".hidden", "k", "application/pdf", "hidden.pdf"},
       {"...", "k9", "image/gif", "k9.gif"},
       {"report.final.pdf", "k", "", "report.final.pdf"},
       {"a.", "k", "image/png", "a."},
       {"A.png", "k", "", "A.png"},
       {"a.png", "k", "", "a.png"},
       {"  spaced\xE2\x80\x83", "k", "IMAGE/PNG", "spaced"},
       {"\xE5\x86\x99\xE7\x9C\x9F", "k", "image/jpeg", "\xE5\x86\x99\xE7\x9C\x9F.jpg"},
       {"a\\b.json", "k", "", "a_b.json"}},
  };
  // Each archive gets a new namer, since names taken in one must not push a counter onto the next.
  for (const auto& rows : archives) {
    store::bundle::AttachmentNamer namer;
    for (const auto& row : rows) EXPECT_EQ(namer.name_for(row.name, row.key, row.mime), row.file) << row.name;
  }
  EXPECT_EQ(store::bundle::extension_for_mime("application/json"), ".json");
  EXPECT_EQ(store::bundle::extension_for_mime("image/svg+xml"), "");
}

// A zip name ends at NUL for libzip and has a 16-bit length; a name that is not UTF-8
// reads back as code page 437. Such names are made safe (and stay unique), so that the
// bytes come back on import.
TEST(AttachmentNames, NamesAZipCannotHoldAreMadeSafeAndStayUnique) {
  using namespace std::string_literals;
  // One namer serves all the names below, so the counters expected later depend on every earlier
  // call with the same name.
  store::bundle::AttachmentNamer namer;
  EXPECT_EQ(namer.name_for("a\0b.png"s, "k1", ""), "a_b.png");
  EXPECT_EQ(namer.name_for("a\0b.png"s, "k2", ""), "a_b-2.png");
  EXPECT_EQ(namer.name_for("\xFF.png", "k3", ""), "\xEF\xBF\xBD.png");
  EXPECT_EQ(namer.name_for("", "k\0"s, "image/png"), "k_.png");
  EXPECT_EQ(namer.name_for("", "", ""), "_");
  const std::string long_stem = std::string(69'000, 'n') + "\xE2\x80\x94" + std::string(1'000, 'n');
  const std::string cut = namer.name_for(long_stem + ".pdf", "k4", "");
  EXPECT_EQ(cut.size(), store::bundle::kMaxAttachmentNameBytes);
  EXPECT_TRUE(cut.ends_with("n.pdf"));
  // The counter takes its room from the stem: the name stays within the bound.
  const std::string counted = namer.name_for(long_stem + ".pdf", "k5", "");
  // The last six bytes of the first name, two n and .pdf, give way to the six of -2.pdf, which
  // leaves the length unchanged.
  EXPECT_EQ(counted, cut.substr(0, cut.size() - 6) + "-2.pdf");
  EXPECT_EQ(counted.size(), store::bundle::kMaxAttachmentNameBytes);
  for (int i = 0; i < 9; ++i) EXPECT_LE(namer.name_for(long_stem + ".pdf", "k6", "").size(), store::bundle::kMaxAttachmentNameBytes);
  // The first two calls took the plain name and -2, and the nine in the loop took -3 to -11, so
  // this one gets -12.
  EXPECT_EQ(namer.name_for(long_stem + ".pdf", "k6", "").substr(cut.size() - 7), "-12.pdf");
  // A character is never cut in two, and a huge "extension" is part of the stem.
  const std::string dashes = namer.name_for(std::string(253, 'y') + "\xE2\x80\x94", "k7", "");
  // The name is 253 + 3 = 256 bytes, over the bound, so the three-byte dash goes as a whole and
  // 253 bytes remain.
  EXPECT_EQ(dashes, std::string(253, 'y'));
  EXPECT_EQ(namer.name_for("s." + std::string(300, 'e'), "k8", "").size(), store::bundle::kMaxAttachmentNameBytes);

  EXPECT_EQ(store::bundle::name_a_zip_holds("files/a\0b.png"s), "files/a");
  // The length wraps at 16 bits: 70,006 - 65,536 = 4,470.
  EXPECT_EQ(store::bundle::name_a_zip_holds(std::string(70'006, 'z')).size(), 4'470u);
  EXPECT_EQ(store::bundle::name_a_zip_holds("files/plain.png"), "files/plain.png");
  EXPECT_EQ(store::bundle::name_libzip_reads("files/a\0b\0.png"s), "files/a b .png");
}

// The name p-3.png is taken before the counter gets there, so the run goes from p-2.png straight
// to p-4.png.
TEST(AttachmentNames, ManyRowsOfOneNameCountOnWithoutRescanning) {
  store::bundle::AttachmentNamer namer;
  EXPECT_EQ(namer.name_for("p-3.png", "k", ""), "p-3.png");
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) names.push_back(namer.name_for("p.png", "k", ""));
  EXPECT_EQ(names, (std::vector<std::string>{"p.png", "p-2.png", "p-4.png", "p-5.png", "p-6.png"}));
}

}  // namespace
