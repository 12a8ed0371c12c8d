// The first documents of a new research database: its own document, a table page
// "Patents", and the creation event; and the view settings of a new table page.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "store/common/store_result.h"
#include "store/sqlite/connection.h"

namespace store::localdb {

using sqlite::Connection;

// Records the creation event ("create_database") of a new database at `now`. The
// events document and its table belong to the local database module, which supplies
// this writer.
using CreationEventWriter = std::function<Result<void>(
    Connection& db, std::string_view database_id, std::string_view org, int64_t now)>;

// Settings of a new table page for objects of `kind` ("paper", "standard", "product",
// anything else: patents). `object` is set only when a kind is given.
nlohmann::ordered_json default_page_settings(std::optional<std::string_view> kind);

// Writes the three first rows in one transaction, so a failure leaves none of them.
Result<void> init_research_database(Connection& db, std::string_view id,
                                                      std::string_view name, std::string_view org,
                                                      const CreationEventWriter& write_event);

}  // namespace store::localdb
