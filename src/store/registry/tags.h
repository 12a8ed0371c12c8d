// Tags and their links to registry databases.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/common/store_result.h"
#include "store/registry/entries.h"
#include "store/sqlite/connection.h"

namespace store::registry {

using sqlite::Connection;

inline constexpr std::string_view kTagNotFound = "Tag not found.";

Result<void> require_tag(Connection& registry, std::string_view id);
Result<TagEntry> insert_tag(Connection& registry, std::string_view name, std::string_view color);
// An absent name or colour keeps the stored one; updated_at changes in any case.
Result<void> update_tag(Connection& registry, std::string_view id, const std::optional<std::string>& name,
                        const std::optional<std::string>& color);
Result<void> delete_tag(Connection& registry, std::string_view id);
// Replaces the database's links in one transaction and stamps the tags now linked.
Result<void> set_database_tags(Connection& registry, std::string_view database,
                               const std::vector<std::string>& tags);

}  // namespace store::registry
