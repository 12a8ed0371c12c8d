// Store document predicates.
#include "store/localdb/json/doc_predicates.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "base/json/member_lookup.h"

namespace store::localdb {
namespace {

using Json = nlohmann::ordered_json;

// Decides whether store documents are equal and whether an entry carries a given claim and kind.
// json_values_identical is the recursive core: it sends integer pairs to integers_equal, walks
// arrays and objects itself and leaves the remaining kinds to the library.
// docs_differ_ignoring_timestamps applies it to one top-level member at a time, so a timestamp
// nested deeper still counts as a difference. match_claim_and_kind stands apart and reads just two
// members. Nothing is kept between calls.
bool is_integer(const Json& v) { return v.is_number_unsigned() || v.is_number_integer(); }

// Integers of either stored kind compared by value. (is_number_integer() holds
// for both kinds, so the kinds are told apart by is_number_unsigned().)
bool integers_equal(const Json& a, const Json& b) {
  if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<uint64_t>() == b.get<uint64_t>();
  if (!a.is_number_unsigned() && !b.is_number_unsigned()) return a.get<int64_t>() == b.get<int64_t>();
  const Json& u = a.is_number_unsigned() ? a : b;
  const Json& s = a.is_number_unsigned() ? b : a;
  int64_t signed_value = s.get<int64_t>();
  // The sign test has to come before the cast: -1 would turn into 18446744073709551615 and equal
  // an unsigned value of that size.
  return signed_value >= 0 && static_cast<uint64_t>(signed_value) == u.get<uint64_t>();
}

bool is_timestamp(std::string_view name) { return name == "updated_at" || name == "deletedAt"; }

}  // namespace

bool json_values_identical(const Json& a, const Json& b) {
  // Runs ahead of the type check because 3 stored as signed and 3 stored as unsigned have
  // different types but must be equal.
  if (is_integer(a) && is_integer(b)) return integers_equal(a, b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::number_float: return a.get<double>() == b.get<double>();
    case Json::value_t::array:
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i) {
        if (!json_values_identical(a[i], b[i])) return false;
      }
      return true;
    case Json::value_t::object: {
      // With equal sizes and unique keys, finding every member of a in b proves that b has no
      // extra member.
      if (a.size() != b.size()) return false;
      base::json::detail::MemberLookup in_b(b);
      for (auto it = a.begin(); it != a.end(); ++it) {
        const Json* other = in_b.find(it.key());
        if (!other || !json_values_identical(it.value(), *other)) return false;
      }
      return true;
    }
    // Numbers must not get here, since the library's == converts between kinds and would call 3
    // and 3.0 equal.
    default: return a == b;  // null, boolean, string, binary
  }
}

bool docs_differ_ignoring_timestamps(const Json& a, const Json& b) {
  if (!a.is_object() || !b.is_object()) return !json_values_identical(a, b);
  base::json::detail::MemberLookup in_a(a);
  base::json::detail::MemberLookup in_b(b);
  // Both sides are walked because a pass over a alone misses a member that only b has: {} against
  // {"x":1} differs only in the second pass.
  for (const Json* side : {&a, &b}) {
    for (auto it = side->begin(); it != side->end(); ++it) {
      if (is_timestamp(it.key())) continue;
      const Json* va = in_a.find(it.key());
      const Json* vb = in_b.find(it.key());
      if (!va || !vb) return true;  // present on one side only
      if (!json_values_identical(*va, *vb)) return true;
    }
  }
  return false;
}

const Json* match_claim_and_kind(int64_t claim, std::string_view kind, const Json& value) {
  if (!value.is_object()) return nullptr;
  auto c = value.find("claim");
  if (c == value.end()) return nullptr;
  if (c->is_number_unsigned()) {
    uint64_t u = c->get<uint64_t>();
    // A negative claim is refused before the cast, which would otherwise wrap it to a large
    // unsigned number that could match.
    if (claim < 0 || u != static_cast<uint64_t>(claim)) return nullptr;
  } else if (c->is_number_integer()) {
    if (c->get<int64_t>() != claim) return nullptr;
  } else {
    return nullptr;  // floats, texts and the rest never match
  }
  auto k = value.find("kind");
  // The string check must precede get_ref, which throws when the stored type is another one.
  if (k == value.end() || !k->is_string() || k->get_ref<const std::string&>() != kind) return nullptr;
  return &value;
}

}  // namespace store::localdb
