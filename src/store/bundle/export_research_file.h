// Writing one research database as a research archive, in memory.
//
// Reads the database (no transaction of its own: the caller holds the store's lock for
// the whole call), leaves out what was removed and what hangs on it, turns each row
// into one sorted JSON line, names the attachments and assembles the zip. Changes
// nothing and writes no file.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ipc/errors/store_error.h"
#include "store/sqlite/connection.h"

namespace store::bundle {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;

base::Result<Bytes, StoreError> export_research_file(sqlite::Connection& connection);

// Each value as sorted compact JSON followed by one line feed; a writer failure
// becomes an io error with its message.
base::Result<Bytes, StoreError> ndjson_bytes(std::span<const Json> lines);

}  // namespace store::bundle
