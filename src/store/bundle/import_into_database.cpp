// The research archive import's table writers.
//
// Archive table names are only looked up among the fixed names below; they never
// become part of a statement.
#include "store/bundle/import_into_database.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <vector>

#include "base/json/sorted_writer.h"
#include "store/sqlite/pragma.h"

namespace store::bundle {
namespace {

template <typename T>
using Result = base::Result<T, StoreError>;
using sqlite::Param;

constexpr std::string_view kResetDatabases =
    "UPDATE databases SET doc = json_set(json_remove(doc, '$.metadata.num_patents', '$.metadata.num_products', "
    "'$.metadata.num_papers', '$.metadata.num_standards', '$.metadata.export_version', "
    "'$.metadata.paper_export_version', '$.metadata.standard_export_version'), "
    "'$.metadata.local', json('true'), "
    "'$.metadata.counts', json_object("
    "'patent', (SELECT COUNT(*) FROM patents WHERE deletedAt IS NULL), "
    "'product', (SELECT COUNT(*) FROM products WHERE doc ->> '$.deletedAt' IS NULL), "
    "'paper', (SELECT COUNT(*) FROM papers WHERE deletedAt IS NULL), "
    "'standard', (SELECT COUNT(*) FROM standards WHERE deletedAt IS NULL)), "
    "'$.metadata.export_versions', json_object('patent', 0, 'paper', 0, 'standard', 0)), "
    "patentExportDirty = 1, paperExportDirty = 1, standardExportDirty = 1";

const Json* member(const Json& row, const char* key) {
  auto it = row.find(key);
  return it == row.end() ? nullptr : &*it;
}

std::optional<std::string> text_of(const Json& row, const char* key) {
  const Json* value = member(row, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::string text_or_empty(const Json& row, const char* key) { return text_of(row, key).value_or(std::string()); }

// A JSON integer that fits 64 signed bits; fractions, exponents and larger integers
// count as absent.
std::optional<int64_t> integer_of(const Json& row, const char* key) {
  const Json* value = member(row, key);
  if (!value) return std::nullopt;
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<int64_t>();
  if (value->is_number_unsigned()) {
    auto u = value->get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
  }
  return std::nullopt;
}

Result<std::string> sorted(const Json& value) {
  auto text = json::to_sorted_string(value);
  if (!text.ok()) return base::Err(StoreError::io(text.error()));
  return std::move(text).value();
}

const Json& rows_of(const ResearchFile& file, const char* table) {
  static const Json kNoRows = Json::array();
  auto it = file.tables.find(table);
  return it != file.tables.end() && it->is_array() ? *it : kNoRows;
}

Result<void> run(sqlite::Connection& db, std::string_view sql, std::vector<Param> values) {
  TRY_VOID(sqlite::execute_with_params(db, sql, values));
  return base::Ok();
}

// Tables of (id, doc): databases, pages, products.
Result<void> insert_documents(sqlite::Connection& db, const ResearchFile& file, const char* table, bool skip_apps) {
  const std::string sql = fmt::format("INSERT INTO \"{}\" (id, doc) VALUES (?1, ?2)", table);
  for (const Json& row : rows_of(file, table)) {
    auto id = text_of(row, "_id");
    if (!id) continue;
    // App pages are this device's own; charts on one then fail the commit.
    if (skip_apps && text_of(row, "type") == "app") continue;
    TRY_ASSIGN(std::string doc, sorted(row));
    TRY_VOID(run(db, sql, {*id, doc}));
  }
  return base::Ok();
}

Result<void> insert_charts(sqlite::Connection& db, const ResearchFile& file) {
  for (const Json& row : rows_of(file, "charts")) {
    auto id = text_of(row, "_id");
    if (!id) continue;
    TRY_ASSIGN(std::string doc, sorted(row));
    TRY_VOID(run(db, "INSERT INTO charts (id, page, doc) VALUES (?1, ?2, ?3)", {*id, text_or_empty(row, "page"), doc}));
  }
  return base::Ok();
}

Result<void> insert_attributes(sqlite::Connection& db, const ResearchFile& file) {
  for (const Json& row : rows_of(file, "attributes")) {
    auto id = text_of(row, "_id");
    if (!id) continue;
    TRY_ASSIGN(std::string doc, sorted(row));
    TRY_VOID(run(db, "INSERT INTO attributes (id, object, doc) VALUES (?1, ?2, ?3)", {*id, text_of(row, "object"), doc}));
  }
  return base::Ok();
}

Result<void> insert_values(sqlite::Connection& db, const ResearchFile& file) {
  for (const Json& row : rows_of(file, "values")) {
    auto id = text_of(row, "_id");
    if (!id) continue;
    TRY_ASSIGN(std::string doc, sorted(row));
    TRY_VOID(run(db, "INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, ?2, ?3, ?4)",
                 {*id, text_or_empty(row, "record"), text_or_empty(row, "attribute"), doc}));
  }
  return base::Ok();
}

Result<void> insert_agents(sqlite::Connection& db, const ResearchFile& file) {
  for (const Json& row : rows_of(file, "agents")) {
    auto id = text_of(row, "_id");
    if (!id) continue;
    TRY_ASSIGN(std::string doc, sorted(row));
    TRY_VOID(run(db, "INSERT INTO agents (id, parent, lastMessageAt, doc) VALUES (?1, ?2, ?3, ?4)",
                 {*id, text_of(row, "parent"), integer_of(row, "lastMessageAt").value_or(0), doc}));
  }
  return base::Ok();
}

Result<void> insert_messages(sqlite::Connection& db, const ResearchFile& file) {
  for (const Json& row : rows_of(file, "messages")) {
    auto agent = text_of(row, "agent");
    auto seq = integer_of(row, "seq");
    const Json* doc = member(row, "doc");
    if (!agent || !seq || !doc) continue;
    std::string message_id = text_of(row, "messageId").value_or(fmt::format("{}:{}", *agent, *seq));
    TRY_ASSIGN(std::string doc_text, sorted(*doc));
    TRY_VOID(run(db, "INSERT INTO messages (agent, seq, messageId, doc) VALUES (?1, ?2, ?3, ?4)",
                 {*agent, *seq, message_id, doc_text}));
  }
  return base::Ok();
}

// patents keyed by pub; papers and standards by id. A row without seq takes its
// position from 1.
Result<void> insert_record_list(sqlite::Connection& db, const ResearchFile& file, const char* table) {
  const bool patents = std::string_view(table) == "patents";
  const std::string sql =
      patents ? std::string("INSERT INTO patents (seq, pub, added_at, corpus) VALUES (?1, ?2, ?3, 'pending')")
              : fmt::format("INSERT INTO {} (seq, id, added_at, corpus) VALUES (?1, ?2, ?3, 'pending')", table);
  int64_t position = 0;
  for (const Json& row : rows_of(file, table)) {
    ++position;
    auto key = text_of(row, patents ? "pub" : "id");
    if (!key) continue;
    TRY_VOID(run(db, sql, {integer_of(row, "seq").value_or(position), *key, integer_of(row, "added_at").value_or(0)}));
  }
  return base::Ok();
}

Result<void> insert_snapshots(sqlite::Connection& db, const ResearchFile& file) {
  for (const Json& row : rows_of(file, "snapshots")) {
    auto key = text_of(row, "key");
    auto version = integer_of(row, "version");
    if (!key || !version) continue;
    std::string content;
    if (const Json* value = member(row, "content")) {
      if (value->is_string()) {
        content = value->get<std::string>();
      } else {
        TRY_ASSIGN(content, sorted(*value));
      }
    }
    TRY_VOID(run(db, "INSERT INTO snapshots (key, version, content) VALUES (?1, ?2, ?3)", {*key, *version, content}));
  }
  return base::Ok();
}

Result<void> insert_deltas(sqlite::Connection& db, const ResearchFile& file) {
  for (const Json& row : rows_of(file, "deltas")) {
    auto key = text_of(row, "key");
    auto version = integer_of(row, "version");
    if (!key || !version) continue;
    std::string client = "null", steps = "[]";
    if (const Json* value = member(row, "clientId")) {
      TRY_ASSIGN(client, sorted(*value));
    }
    if (const Json* value = member(row, "steps")) {
      TRY_ASSIGN(steps, sorted(*value));
    }
    TRY_VOID(run(db, "INSERT INTO deltas (key, version, clientId, steps) VALUES (?1, ?2, ?3, ?4)",
                 {*key, *version, client, steps}));
  }
  return base::Ok();
}

Result<void> insert_events(sqlite::Connection& db, const ResearchFile& file) {
  for (const Json& row : rows_of(file, "events")) {
    auto id = text_of(row, "id");
    if (!id) continue;
    TRY_ASSIGN(std::string doc, sorted(row));
    TRY_VOID(run(db, "INSERT OR REPLACE INTO events (id, created_at, doc) VALUES (?1, ?2, ?3)",
                 {*id, text_or_empty(row, "created_at"), doc}));
  }
  return base::Ok();
}

Result<void> insert_media(sqlite::Connection& db, const ResearchFile& file) {
  static const Bytes kNoBytes;
  for (const Json& row : rows_of(file, "media")) {
    auto key = text_of(row, "key");
    if (!key) continue;
    const Bytes* bytes = &kNoBytes;
    if (auto path = text_of(row, "path")) {
      auto it = file.attachments.find(*path);
      if (it != file.attachments.end()) bytes = &it->second;
    }
    TRY_VOID(run(db, "INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
                 {*key, text_or_empty(row, "name"), text_or_empty(row, "mime"), *bytes,
                  integer_of(row, "created_at").value_or(0)}));
  }
  return base::Ok();
}

Result<void> write_rows(sqlite::Connection& db, const ResearchFile& file) {
  // Rows may arrive in any order: the references are checked once, at commit.
  TRY_VOID(sqlite::pragma_update_bool(db, "defer_foreign_keys", true));
  TRY_VOID(insert_documents(db, file, "databases", false));
  TRY_VOID(insert_documents(db, file, "pages", true));
  TRY_VOID(insert_charts(db, file));
  TRY_VOID(insert_attributes(db, file));
  TRY_VOID(insert_documents(db, file, "products", false));
  TRY_VOID(insert_values(db, file));
  TRY_VOID(insert_agents(db, file));
  TRY_VOID(insert_messages(db, file));
  TRY_VOID(insert_record_list(db, file, "patents"));
  TRY_VOID(insert_record_list(db, file, "papers"));
  TRY_VOID(insert_record_list(db, file, "standards"));
  TRY_VOID(insert_snapshots(db, file));
  TRY_VOID(insert_deltas(db, file));
  TRY_VOID(insert_events(db, file));
  TRY_VOID(insert_media(db, file));
  TRY_VOID(sqlite::execute_without_params(db, kResetDatabases));
  return base::Ok();
}

}  // namespace

Result<void> import_into_database(sqlite::Connection& db, const ResearchFile& file) {
  TRY_ASSIGN(sqlite::Transaction transaction, db.transaction());
  // Any failure, a throw included, leaves through the transaction's rollback.
  try {
    TRY_VOID(write_rows(db, file));
  } catch (const std::exception& e) {
    return base::Err(StoreError::io(e.what()));
  }
  return transaction.commit();
}

}  // namespace store::bundle
