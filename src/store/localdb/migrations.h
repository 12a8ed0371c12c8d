// The schema of a research database file as its migration list: version k is reached
// after script k. Stored files depend on every script staying exactly as it is.
#pragma once

#include <cstddef>

#include "store/sqlite/schema_open.h"

namespace store::localdb {

inline constexpr std::size_t kSchemaVersion = 12;

// MIGRATIONS: scripts 1 to 12, for store::schema::open.
schema::Migrations migrations();

}  // namespace store::localdb
