// Store document reads and writes.
#include "store/localdb/documents.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>

#include "store/localdb/json/members.h"
#include "base/json/sorted_writer.h"

namespace store::localdb {
namespace {

// Moves documents between JSON values and the doc text column. get_doc selects and parses one row,
// and put_doc serialises through doc_text and updates the row, for agents together with a column
// derived from the document. Table names given by callers pass through doc_table_name, because SQL
// identifiers cannot be bound as parameters. Failures of the reader and writer are turned into
// store errors.
int64_t last_message_column(const Json& doc) {
  if (!doc.is_object()) return 0;
  auto it = doc.find("lastMessageAt");
  if (it == doc.end() || !it->is_number_integer()) return 0;
  if (it->is_number_unsigned()) {
    // A value above the signed maximum would turn negative in the cast, so 2^63 gives 0 instead.
    auto u = it->get<uint64_t>();
    return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? 0 : static_cast<int64_t>(u);
  }
  return it->get<int64_t>();
}

}  // namespace

// The returned view points at a string literal, never at the argument, so it stays valid after the
// caller's text is gone.
std::string_view doc_table_name(std::string_view table) {
  for (std::string_view plain : {"pages", "charts", "agents", "products", "attributes"}) {
    if (table == plain) return plain;
  }
  // VALUES is an SQL keyword, so the table name needs its quotes.
  if (table == "values") return "\"values\"";
  return "databases";
}

Result<std::string> doc_text(const Json& doc) {
  auto text = base::json::to_sorted_string(doc);
  if (!text) return base::Err(StoreError::io(std::move(text).error()));
  return std::move(text).value();
}

Result<Json> parse_doc(std::string_view text) {
  auto parsed = json::parse_text(text);
  if (!parsed) return base::Err(StoreError::io(std::move(parsed).error()));
  return std::move(parsed).value();
}

// An empty optional means no row; a stored JSON null comes back as an optional holding null.
// Callers must tell the two apart.
Result<std::optional<Json>> get_doc(ResearchDbConnection& db, std::string_view table, std::string_view id) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached(fmt::format("SELECT doc FROM {} WHERE id = ?1", doc_table_name(table))));
  TRY_ASSIGN(std::optional<std::string> text,
             statement.query_optional({id}, [](const sqlite::Row& row) { return row.text(0); }));
  if (!text) return std::optional<Json>();
  TRY_ASSIGN(Json doc, parse_doc(*text));
  return std::optional<Json>(std::move(doc));
}

Result<void> put_doc(ResearchDbConnection& db, std::string_view table, std::string_view id, const Json& doc) {
  TRY_ASSIGN(std::string text, doc_text(doc));
  std::string_view sql_table = doc_table_name(table);
  // Compares the mapped name. Document and column are set in one statement, so they cannot drift
  // apart.
  if (sql_table == "agents") {
    TRY_VOID(db.execute_cached("UPDATE agents SET doc = ?2, lastMessageAt = ?3 WHERE id = ?1",
                               {id, text, last_message_column(doc)}));
  } else {
    TRY_VOID(db.execute_cached(fmt::format("UPDATE {} SET doc = ?2 WHERE id = ?1", sql_table), {id, text}));
  }
  return base::Ok();
}

Result<bool> stamp_doc_deleted(ResearchDbConnection& db, std::string_view table, std::string_view id,
                               int64_t stamp) {
  // The IS NULL test lets the first stamp stand: a second call changes nothing and returns false,
  // as does a missing row.
  TRY_ASSIGN(int64_t changed,
             db.execute_cached(fmt::format("UPDATE {} SET doc = json_set(doc, '$.deletedAt', ?2) WHERE id = ?1 "
                                           "AND doc ->> '$.deletedAt' IS NULL",
                                           doc_table_name(table)),
                               {id, stamp}));
  return changed > 0;
}

// An empty string is accepted. A member of another type gives the same error as a missing one.
Result<std::string> str_arg(const Json& params, std::string_view key) {
  if (params.is_object()) {
    auto it = params.find(std::string(key));
    if (it != params.end() && it->is_string()) return it->get<std::string>();
  }
  return base::Err(StoreError::io(fmt::format("missing string arg: {}", key)));
}

Result<std::vector<std::string>> list_patent_pubs(ResearchDbConnection& db) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached("SELECT pub FROM patents ORDER BY seq"));
  return statement.query_all({}, [](const sqlite::Row& row) { return row.text(0); });
}

}  // namespace store::localdb
