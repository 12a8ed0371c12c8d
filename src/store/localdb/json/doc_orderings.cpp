// Store document orderings.
#include "store/localdb/json/doc_orderings.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/json/number_conversions.h"

namespace store::localdb::json {
namespace {

using Json = nlohmann::ordered_json;

// The member if a is an object holding it as a number.
const Json* number_member(const Json& doc, const char* key) {
  if (!doc.is_object()) return nullptr;
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_number()) return nullptr;
  return &*it;
}

// The view points into the document's own string, so it is valid only while the document is
// unchanged. A missing or non-text member reads as empty text.
std::string_view text_member(const Json& doc, const char* key) {
  if (!doc.is_object()) return {};
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

// IEEE 754 total order as a signed key: -0 below +0, infinities at the ends.
int64_t total_order_key(double value) {
  int64_t bits = std::bit_cast<int64_t>(value);
  // For a negative value the shift yields a mask of 63 ones, which flips everything but the sign
  // bit, so larger magnitudes sort lower; positive values keep their bits. Thus -0.0 becomes -1
  // and +0.0 becomes 0.
  return bits ^ static_cast<int64_t>(static_cast<uint64_t>(bits >> 63) >> 1);
}

double creation_time(const Json& doc) {
  const Json* t = number_member(doc, "_creationTime");
  return t ? base::json::number_to_f64(*t) : -std::numeric_limits<double>::infinity();
}

int64_t saturated_member(const Json& doc, const char* key) {
  const Json* n = number_member(doc, key);
  return n ? base::json::number_to_i64_saturating(*n) : 0;
}

}  // namespace

bool compare_docs_by_creation_time(const Json& a, const Json& b) {
  int64_t ka = total_order_key(creation_time(a));
  int64_t kb = total_order_key(creation_time(b));
  // Comparing integer keys keeps the order strict even for a NaN, which plain double comparison
  // would treat as equal to everything.
  if (ka != kb) return ka < kb;
  return text_member(a, "_id") < text_member(b, "_id");
}

bool compare_docs_by_order(const Json& a, const Json& b) {
  const Json* oa = number_member(a, "order");
  const Json* ob = number_member(b, "order");
  if (oa && ob) return base::json::number_to_i64_saturating(*oa) < base::json::number_to_i64_saturating(*ob);
  // Here at most one side has a position; that side goes first.
  if (oa || ob) return oa != nullptr;
  const Json* ua = number_member(a, "updated_at");
  const Json* ub = number_member(b, "updated_at");
  int64_t va = ua ? base::json::number_to_i64_strict(*ua) : 0;
  int64_t vb = ub ? base::json::number_to_i64_strict(*ub) : 0;
  // The operands are swapped for newest first: 200 comes before 100.
  return vb < va;
}

// An absent field reads as empty text, matches no name and falls through to 3.
int view_setting_rank(const Json& change) {
  std::string_view field = text_member(change, "field");
  if (field == "sorting" || field == "mobileSorting") return 0;
  if (field == "filters" || field == "mobileFilters") return 1;
  if (field == "columns") return 2;
  return 3;
}

bool compare_view_settings(const Json& a, const Json& b) { return view_setting_rank(a) < view_setting_rank(b); }

bool compare_by_index(const Json& a, const Json& b) {
  return saturated_member(a, "index") < saturated_member(b, "index");
}

}  // namespace store::localdb::json
