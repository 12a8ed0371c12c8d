// Field updates of single documents by id (load, set members, stamp updated_at, write
// back), and the single-statement reads the named mutations run. All run inside the
// caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/localdb/types.h"

namespace store::localdb {

struct DatabaseCounts {
  int64_t patent = 0, product = 0, paper = 0, standard = 0;
};
struct DatabaseCustomization {
  std::vector<Json> colored;
  std::optional<Json> icon;
};
struct AttributeUpdate {
  std::optional<std::string> name;
  std::optional<Json> config;
};
struct AgentUpdate {
  std::optional<std::string> title;
  std::optional<std::string> error;
  int64_t last_message_at = 0;
};
// The group of a page: absent leaves it, null removes it, a text sets it.
struct GroupChange {
  enum class Kind { Leave, Remove, Set } kind = Kind::Leave;
  std::string text;
};
struct PageMove {
  GroupChange group;
  std::optional<Json> order;
};
struct ChartSize {
  std::optional<Json> width;
  std::optional<Json> height;
};

// Every update fails with io "doc not found: {table}/{id}" for a missing row and io
// "doc is not an object: {table}/{id}" for a stored value it cannot set members of
// (a string, number, boolean or array); nothing is written then.
Result<void> set_database_name(ResearchDbConnection& db, std::string_view id, std::string_view name);
Result<void> set_database_counts(ResearchDbConnection& db, std::string_view id, const DatabaseCounts& counts);
Result<void> customize_database(ResearchDbConnection& db, std::string_view id, const DatabaseCustomization& change);
Result<void> append_colored_attributes(ResearchDbConnection& db, std::string_view id, const std::vector<Json>& current,
                                       const std::vector<Json>& added);
Result<void> set_page_order(ResearchDbConnection& db, std::string_view id, int64_t order);
Result<void> rename_page(ResearchDbConnection& db, std::string_view id, std::string_view name);
Result<void> move_page(ResearchDbConnection& db, std::string_view id, const PageMove& move);
Result<void> set_page_settings(ResearchDbConnection& db, std::string_view id, const std::optional<Json>& settings);
Result<void> set_page_icon(ResearchDbConnection& db, std::string_view id, const std::optional<Json>& icon);
Result<void> set_chart_config(ResearchDbConnection& db, std::string_view id, const Json& config);
Result<void> set_chart_order(ResearchDbConnection& db, std::string_view id, const std::optional<Json>& order);
Result<void> resize_chart(ResearchDbConnection& db, std::string_view id, const ChartSize& size);
Result<void> update_attribute(ResearchDbConnection& db, std::string_view id, const AttributeUpdate& update);
// Leaves the product's updated_at as it was.
Result<void> rename_product(ResearchDbConnection& db, std::string_view id, std::string_view name);
Result<void> set_agent_order(ResearchDbConnection& db, std::string_view id, const std::optional<Json>& order);
Result<void> update_agent_doc(ResearchDbConnection& db, std::string_view id, const AgentUpdate& update);

// Single-statement reads; no row is the error "Query returned no rows".
Result<std::optional<int64_t>> query_max_stacked_at(ResearchDbConnection& db);
Result<int64_t> count_live_charts_of_page(ResearchDbConnection& db, std::string_view page);
Result<int64_t> query_max_message_seq(ResearchDbConnection& db, std::string_view agent);
Result<int64_t> query_max_chart_order(ResearchDbConnection& db, std::string_view page);

}  // namespace store::localdb
