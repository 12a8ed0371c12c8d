// Reading and writing store documents (the `doc` columns) by table name and id.
//
// Table names reach SQL only through doc_table_name, which maps every name outside the
// document tables to `databases`, so no caller's text is ever spliced into SQL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// pages, charts, agents, products, attributes as they are; values as "values" (quoted);
// any other name: databases.
std::string_view doc_table_name(std::string_view table);

// Canonical text of a document; a writer failure is an io error.
Result<std::string> doc_text(const Json& doc);
// Parses a stored text; a reader failure is an io error.
Result<Json> parse_doc(std::string_view text);

// "SELECT doc FROM {} WHERE id = ?1" (cached); none when there is no row. deletedAt
// is not looked at.
Result<std::optional<Json>> get_doc(ResearchDbConnection& db, std::string_view table, std::string_view id);

// Writes the canonical text back; for agents also the lastMessageAt column (the
// document's integer lastMessageAt, else 0). A missing row is not an error.
Result<void> put_doc(ResearchDbConnection& db, std::string_view table, std::string_view id, const Json& doc);

// Sets $.deletedAt = stamp when it is not set yet; whether a row changed.
Result<bool> stamp_doc_deleted(ResearchDbConnection& db, std::string_view table, std::string_view id,
                               int64_t stamp);

// The parameters' string member `key`; io "missing string arg: {key}" otherwise.
Result<std::string> str_arg(const Json& params, std::string_view key);

// Every patent's publication number in seq order, trashed ones included.
Result<std::vector<std::string>> list_patent_pubs(ResearchDbConnection& db);

}  // namespace store::localdb
