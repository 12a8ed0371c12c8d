// Parameter readers of the named queries.
#include "store/localdb/queries/query_params.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <set>

#include "store/localdb/json/members.h"
#include "store/localdb/documents.h"
#include "store/localdb/trash_reads.h"

namespace store::localdb::queries {

// Reads typed values out of the JSON parameters of a query. The required readers return an error
// for an unusable member, while the optional and list readers treat a wrong type like an absent
// member. Two small helpers shape the answer of single-document reads.
Result<std::string> required_text(const Json& params, std::string_view key) { return str_arg(params, key); }

Result<int64_t> required_integer(const Json& params, std::string_view key) {
  // The test is on the optional and not on the number, so 0 is accepted.
  if (auto value = optional_integer(params, key)) return *value;
  return base::Err(StoreError::io(fmt::format("missing number arg: {}", key)));
}

std::optional<std::string> optional_text(const Json& params, std::string_view key) {
  const Json* value = json::find_member(params, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<int64_t> optional_integer(const Json& params, std::string_view key) {
  const Json* value = json::find_member(params, key);
  return value ? json_i64(*value) : std::nullopt;
}

std::vector<std::string> text_list(const Json& params, std::string_view key) {
  std::vector<std::string> out;
  const Json* value = json::find_member(params, key);
  if (!value || !value->is_array()) return out;
  for (const auto& element : *value) {
    // Elements of other types are dropped without an error, so the result can be shorter than the
    // array.
    if (element.is_string()) out.push_back(element.get<std::string>());
  }
  return out;
}

std::vector<std::string> unique_text_list(const Json& params, std::string_view key) {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen;
  for (auto& text : text_list(params, key)) {
    // The set keeps its own copy, so the text can be moved afterwards. The list a, b, a becomes a,
    // b.
    if (seen.insert(text).second) out.push_back(std::move(text));
  }
  return out;
}

Json last_doc(Json docs) {
  if (!docs.is_array() || docs.empty()) return nullptr;
  return std::move(docs.back());
}

Json doc_or_null(std::optional<Json> doc) { return doc ? std::move(*doc) : Json(); }

}  // namespace store::localdb::queries
