// The orderings and predicates the research database applies to its documents.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/localdb/json/doc_orderings.h"
#include "store/localdb/json/doc_predicates.h"

namespace {

using Json = nlohmann::ordered_json;
namespace json = store::localdb::json;

Json parse(const char* text) { return Json::parse(text); }

// Sorts the documents and lists the "tag" member of each, in the new order.
template <typename Less>
std::vector<std::string> sorted_tags(const char* docs, Less less) {
  std::vector<Json> items = parse(docs).get<std::vector<Json>>();
  json::sort_stable(items, less);
  std::vector<std::string> tags;
  for (const auto& d : items) tags.push_back(d.is_object() && d.contains("tag") ? d["tag"].get<std::string>() : "?");
  return tags;
}

using Tags = std::vector<std::string>;

TEST(DocOrderings, CreationTimeOrder) {
  struct Case {
    const char* docs;
    Tags order;
  };
  const Case cases[] = {
      // equal times: by id; equal ids too: input order
      {R"([{"tag":"b","_creationTime":5,"_id":"y"},{"tag":"a","_creationTime":5,"_id":"x"},
           {"tag":"c","_creationTime":5,"_id":"x"}])", {"a", "c", "b"}},
      // no time, or a time that is not a number, sorts before every time, even a negative one
      {R"([{"tag":"neg","_creationTime":-1e300},{"tag":"none"},{"tag":"text","_creationTime":"1"},
           {"tag":"int","_creationTime":3},{"tag":"float","_creationTime":2.5}])",
       {"none", "text", "neg", "float", "int"}},
      // -0 sorts below +0; integer and float kinds compare as floats
      {R"([{"tag":"pos","_creationTime":0},{"tag":"negzero","_creationTime":-0.0},
           {"tag":"big","_creationTime":18446744073709551615},{"tag":"n","_creationTime":-5}])",
       {"n", "negzero", "pos", "big"}},
      // a proper prefix id is lower; a missing id is the empty text
      {R"([{"tag":"ab","_id":"ab"},{"tag":"a","_id":"a"},{"tag":"noid"},{"tag":"numid","_id":7}])",
       {"noid", "numid", "a", "ab"}},
      // values that are not objects have no members
      {R"([{"tag":"t","_creationTime":1},5])", {"?", "t"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted_tags(c.docs, json::compare_docs_by_creation_time), c.order) << c.docs;
}

TEST(DocOrderings, PositionOrder) {
  struct Case {
    const char* docs;
    Tags order;
  };
  const Case cases[] = {
      // numeric orders first; a text order sorts among the updated_at ones
      {R"([{"tag":"text","order":"1","updated_at":9},{"tag":"two","order":2},{"tag":"one","order":1}])",
       {"one", "two", "text"}},
      // 2.9 truncates to 2: equal, input order kept
      {R"([{"tag":"a","order":2.9},{"tag":"b","order":2},{"tag":"c","order":2.95}])", {"a", "b", "c"}},
      {R"([{"tag":"three","order":3},{"tag":"twonine","order":2.9}])", {"twonine", "three"}},
      // newest first; no updated_at counts as 0 and comes last
      {R"([{"tag":"none"},{"tag":"five","updated_at":5},{"tag":"seven","updated_at":7}])",
       {"seven", "five", "none"}},
      // strict integer: a float updated_at is 0, an unsigned above the signed range is 0
      {R"([{"tag":"float","updated_at":9.5},{"tag":"one","updated_at":1},{"tag":"huge","updated_at":18446744073709551615}])",
       {"one", "float", "huge"}},
      // saturating: huge orders clamp to the signed maximum and stay in input order
      {R"([{"tag":"u","order":18446744073709551615},{"tag":"f","order":1e300},{"tag":"m","order":-1e300},{"tag":"z","order":0}])",
       {"m", "z", "u", "f"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted_tags(c.docs, json::compare_docs_by_order), c.order) << c.docs;
}

TEST(DocOrderings, ViewSettingAndIndexOrders) {
  EXPECT_EQ(sorted_tags(R"([{"tag":"columns","field":"columns"},{"tag":"mobileFilters","field":"mobileFilters"},
                            {"tag":"other","field":"widths"},{"tag":"sorting","field":"sorting"},
                            {"tag":"Sorting","field":"Sorting"},{"tag":"nofield"},{"tag":"mobileSorting","field":"mobileSorting"},
                            {"tag":"filters","field":"filters"}])",
                        json::compare_view_settings),
            (Tags{"sorting", "mobileSorting", "mobileFilters", "filters", "columns", "other", "Sorting", "nofield"}));
  EXPECT_EQ(sorted_tags(R"([{"tag":"two","index":2},{"tag":"none"},{"tag":"neg","index":-1},
                            {"tag":"text","index":"0"},{"tag":"onehalf","index":1.5},{"tag":"one","index":1}])",
                        static_cast<bool (*)(const Json&, const Json&)>(json::compare_by_index)),
            (Tags{"neg", "none", "text", "onehalf", "one", "two"}));
  // The index order sorts references as well.
  Json a = parse(R"({"index":3})"), b = parse(R"({"index":1})");
  std::vector<const Json*> refs = {&a, &b};
  json::sort_stable(refs, static_cast<bool (*)(const Json*, const Json*)>(json::compare_by_index));
  EXPECT_EQ(refs[0], &b);
}

TEST(DocPredicates, DocsDifferIgnoringTimestamps) {
  struct Case {
    const char* a;
    const char* b;
    bool differ;
  };
  const Case cases[] = {
      {R"({"x":1,"updated_at":1})", R"({"x":1,"updated_at":2})", false},
      {R"({"x":1,"deletedAt":5})", R"({"x":1})", false},
      {R"({"x":1,"note":null})", R"({"x":1})", true},
      {R"({"x":1})", R"({"x":1,"note":"n"})", true},
      {R"({"x":3})", R"({"x":3.0})", true},
      {R"({"x":{"a":1,"b":[1,"s"]}})", R"({"x":{"b":[1,"s"],"a":1}})", false},
      {R"({"x":{"a":1}})", R"({"x":{"a":1,"c":null}})", true},
      {R"({"x":[1,2]})", R"({"x":[2,1]})", true},
      {R"({"x":0.5})", R"({"x":0.5})", false},
      {R"({"Updated_at":1})", R"({"Updated_at":2})", true},
      {R"({"x":"a"})", R"({"x":"a "})", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store::localdb::docs_differ_ignoring_timestamps(parse(c.a), parse(c.b)), c.differ) << c.a << " vs " << c.b;
  }
  // Integers stored as signed by code still equal parsed unsigned ones.
  Json built = Json::object();
  built["x"] = 5;
  EXPECT_FALSE(store::localdb::docs_differ_ignoring_timestamps(built, parse(R"({"x":5})")));
  EXPECT_TRUE(store::localdb::docs_differ_ignoring_timestamps(parse("[1]"), parse("[2]")));
}

TEST(DocPredicates, MatchClaimAndKind) {
  struct Case {
    const char* value;
    bool match;
  };
  const Case cases[] = {
      {R"({"claim":3,"kind":"dependent"})", true},
      {R"({"kind":"dependent","claim":3,"x":1})", true},
      {R"({"claim":3.0,"kind":"dependent"})", false},
      {R"({"claim":"3","kind":"dependent"})", false},
      {R"({"claim":3})", false},
      {R"({"claim":3,"kind":"Dependent"})", false},
      {R"({"claim":4,"kind":"dependent"})", false},
      {R"([3,"dependent"])", false},
  };
  for (const auto& c : cases) {
    Json v = parse(c.value);
    const Json* found = store::localdb::match_claim_and_kind(3, "dependent", v);
    EXPECT_EQ(found != nullptr, c.match) << c.value;
    if (found) {
      EXPECT_EQ(found, &v);
    }
  }
  Json negative = parse(R"({"claim":-2,"kind":"k"})");
  EXPECT_NE(store::localdb::match_claim_and_kind(-2, "k", negative), nullptr);
  Json huge = parse(R"({"claim":18446744073709551615,"kind":"k"})");
  EXPECT_EQ(store::localdb::match_claim_and_kind(-1, "k", huge), nullptr);
}

}  // namespace
