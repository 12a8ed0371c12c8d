// Optional-value, list and text equalities.
#include "store/localdb/json/equality.h"

#include <nlohmann/json.hpp>

#include "store/localdb/json/doc_predicates.h"
#include "base/json/loosely_equal.h"

namespace store::localdb::json {

using Value = nlohmann::ordered_json;

// Answers equality for values that may be absent, for list membership and for raw texts. The first
// two rest on the strict json_values_identical, while texts are parsed and compared loosely.
bool opt_values_equal(const Value* a, const Value* b) {
  if (!a || !b) return !a && !b;
  return store::localdb::json_values_identical(*a, *b);
}

bool slice_contains_value(std::span<const Value> list, const Value& value) {
  for (const auto& element : list) {
    if (store::localdb::json_values_identical(element, value)) return true;
  }
  return false;
}

bool texts_loosely_equal(std::string_view a, std::string_view b) {
  // The false argument turns exceptions off, so malformed text gives a discarded value to test
  // instead of a throw.
  Value pa = Value::parse(a, nullptr, false);
  Value pb = Value::parse(b, nullptr, false);
  // One unparsable side is enough to compare bytes. Two empty texts take this path and are equal,
  // as empty input is not JSON.
  if (pa.is_discarded() || pb.is_discarded()) return a == b;
  return base::json::loosely_equal(&pa, &pb);
}

}  // namespace store::localdb::json
