// The named-query dispatcher.
#include "store/localdb/run_query.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <span>

#include "store/localdb/queries/query_params.h"

namespace store::localdb {
namespace {

using queries::NamedQuery;

// The lookup and the name listing both walk this array, so its order decides which family is
// searched first and how the names are listed. Returning it by value copies five views, not the
// queries.
std::array<std::span<const NamedQuery>, 5> families() {
  return {queries::value_queries(), queries::record_queries(), queries::operation_queries(),
          queries::note_media_queries(), queries::database_queries()};
}

const NamedQuery* find_query(std::string_view name) {
  for (auto family : families()) {
    for (const auto& query : family) {
      // The pointer refers to the family's own entry, not to the temporary array. With a repeated
      // name the first entry wins, though query_names would list both.
      if (query.name == name) return &query;
    }
  }
  return nullptr;
}

}  // namespace

Result<Json> run_query(ResearchDbConnection& db, std::string_view name, const Json& params) {
  const NamedQuery* query = find_query(name);
  // An unknown name returns before the connection is used.
  if (!query) return base::Err(StoreError::io(fmt::format("unknown local query: {}", name)));
  return query->run(db, params);
}

std::vector<std::string_view> query_names() {
  std::vector<std::string_view> names;
  for (auto family : families()) {
    for (const auto& query : family) names.push_back(query.name);
  }
  return names;
}

}  // namespace store::localdb
