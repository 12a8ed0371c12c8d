// The research archive import's table writers.
//
// Archive table names are only looked up among the fixed names below; they never
// become part of a statement.
#include "store/bundle/import_into_database.h"

#include <fmt/format.h>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "base/json/sorted_writer.h"
#include "base/log/log.h"
#include "store/bundle/attachment_names.h"
#include "store/common/store_result.h"
#include "store/sqlite/pragma.h"

namespace store::bundle {
namespace {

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
  auto text = base::json::to_sorted_string(value);
  if (!text.ok()) return base::Err(StoreError::io(text.error()));
  return std::move(text).value();
}

// The row's canonical text, its tree let go at once: a long row is held as text alone
// while SQLite stores it. Take the row's other members first.
Result<std::string> take_sorted(Json& row) {
  auto text = sorted(row);
  row = Json();
  return text;
}

Result<void> run(sqlite::Connection& db, std::string_view sql, std::vector<Param> values) {
  TRY_VOID(sqlite::execute_with_params(db, sql, values));
  return base::Ok();
}

const base::log::Logger& log() {
  static const base::log::Logger logger = base::log::logger("vantrelo_desktop_lib::store::bundle");
  return logger;
}

// One kept row of a table, with its position in the file counted from 1; the writer
// may take the row apart.
using RowWriter = std::function<Result<void>(Json& row, int64_t position)>;

Result<void> write_table(const ResearchFile& file, const char* table, const RowWriter& write) {
  int64_t position = 0;
  return file.contents->for_each_row(table, [&](Json&& row) -> Result<bool> {
    TRY_VOID(write(row, ++position));
    return true;
  });
}

// Tables of (id, doc): databases, pages, products.
RowWriter document_writer(sqlite::Connection& db, const char* table, bool skip_apps) {
  return [&db, sql = fmt::format("INSERT INTO \"{}\" (id, doc) VALUES (?1, ?2)", table), skip_apps](
             Json& row, int64_t) -> Result<void> {
    auto id = text_of(row, "_id");
    if (!id) return base::Ok();
    // App pages are this device's own; charts on one then fail the commit.
    if (skip_apps && text_of(row, "type") == "app") return base::Ok();
    TRY_ASSIGN(std::string doc, take_sorted(row));
    return run(db, sql, {*id, doc});
  };
}

Result<void> insert_chart(sqlite::Connection& db, Json& row) {
  auto id = text_of(row, "_id");
  if (!id) return base::Ok();
  const std::string page = text_or_empty(row, "page");
  TRY_ASSIGN(std::string doc, take_sorted(row));
  return run(db, "INSERT INTO charts (id, page, doc) VALUES (?1, ?2, ?3)", {*id, page, doc});
}

Result<void> insert_attribute(sqlite::Connection& db, Json& row) {
  auto id = text_of(row, "_id");
  if (!id) return base::Ok();
  const auto object = text_of(row, "object");
  TRY_ASSIGN(std::string doc, take_sorted(row));
  return run(db, "INSERT INTO attributes (id, object, doc) VALUES (?1, ?2, ?3)", {*id, object, doc});
}

Result<void> insert_value(sqlite::Connection& db, Json& row) {
  auto id = text_of(row, "_id");
  if (!id) return base::Ok();
  const std::string record = text_or_empty(row, "record"), attribute = text_or_empty(row, "attribute");
  TRY_ASSIGN(std::string doc, take_sorted(row));
  return run(db, "INSERT INTO \"values\" (id, record, attribute, doc) VALUES (?1, ?2, ?3, ?4)",
             {*id, record, attribute, doc});
}

Result<void> insert_agent(sqlite::Connection& db, Json& row) {
  auto id = text_of(row, "_id");
  if (!id) return base::Ok();
  const auto parent = text_of(row, "parent");
  const int64_t last_message_at = integer_of(row, "lastMessageAt").value_or(0);
  TRY_ASSIGN(std::string doc, take_sorted(row));
  return run(db, "INSERT INTO agents (id, parent, lastMessageAt, doc) VALUES (?1, ?2, ?3, ?4)",
             {*id, parent, last_message_at, doc});
}

Result<void> insert_message(sqlite::Connection& db, Json& row) {
  auto agent = text_of(row, "agent");
  auto seq = integer_of(row, "seq");
  const Json* doc = member(row, "doc");
  if (!agent || !seq || !doc) return base::Ok();
  std::string message_id = text_of(row, "messageId").value_or(fmt::format("{}:{}", *agent, *seq));
  TRY_ASSIGN(std::string doc_text, sorted(*doc));
  row = Json();
  return run(db, "INSERT INTO messages (agent, seq, messageId, doc) VALUES (?1, ?2, ?3, ?4)",
             {*agent, *seq, message_id, doc_text});
}

// patents keyed by pub; papers and standards by id. A row without seq takes its
// position from 1.
RowWriter record_list_writer(sqlite::Connection& db, const char* table) {
  const bool patents = std::string_view(table) == "patents";
  std::string sql =
      patents ? std::string("INSERT INTO patents (seq, pub, added_at, corpus) VALUES (?1, ?2, ?3, 'pending')")
              : fmt::format("INSERT INTO {} (seq, id, added_at, corpus) VALUES (?1, ?2, ?3, 'pending')", table);
  return [&db, sql = std::move(sql), patents](Json& row, int64_t position) -> Result<void> {
    auto key = text_of(row, patents ? "pub" : "id");
    if (!key) return base::Ok();
    return run(db, sql, {integer_of(row, "seq").value_or(position), *key, integer_of(row, "added_at").value_or(0)});
  };
}

Result<void> insert_snapshot(sqlite::Connection& db, Json& row) {
  auto key = text_of(row, "key");
  auto version = integer_of(row, "version");
  if (!key || !version) return base::Ok();
  std::string content;
  if (auto value = row.find("content"); value != row.end()) {
    // A note's body can be tens of MB of base64: moved out of the row, not copied.
    if (value->is_string()) {
      content = std::move(value->get_ref<std::string&>());
    } else {
      TRY_ASSIGN(content, sorted(*value));
    }
  }
  row = Json();
  return run(db, "INSERT INTO snapshots (key, version, content) VALUES (?1, ?2, ?3)", {*key, *version, content});
}

Result<void> insert_delta(sqlite::Connection& db, Json& row) {
  auto key = text_of(row, "key");
  auto version = integer_of(row, "version");
  if (!key || !version) return base::Ok();
  std::string client = "null", steps = "[]";
  if (const Json* value = member(row, "clientId")) {
    TRY_ASSIGN(client, sorted(*value));
  }
  if (const Json* value = member(row, "steps")) {
    TRY_ASSIGN(steps, sorted(*value));
  }
  row = Json();
  return run(db, "INSERT INTO deltas (key, version, clientId, steps) VALUES (?1, ?2, ?3, ?4)",
             {*key, *version, client, steps});
}

Result<void> insert_event(sqlite::Connection& db, Json& row) {
  auto id = text_of(row, "id");
  if (!id) return base::Ok();
  const std::string created_at = text_or_empty(row, "created_at");
  TRY_ASSIGN(std::string doc, take_sorted(row));
  return run(db, "INSERT OR REPLACE INTO events (id, created_at, doc) VALUES (?1, ?2, ?3)", {*id, created_at, doc});
}

// The attachment bytes of a media row: those of the entry its path names, or zero bytes
// when there is none. A path holding a NUL byte or longer than a zip name is also looked
// for under the name libzip reads such an entry name as (each NUL a space) and under the
// name a zip writer that takes C strings (or 16-bit lengths) cut it to.
Result<Bytes> media_bytes(const ArchiveContents& contents, const std::string& key, const std::string& path) {
  TRY_ASSIGN(std::optional<Bytes> bytes, contents.attachment(path));
  if (bytes) return std::move(*bytes);
  const std::string held = name_a_zip_holds(path);
  for (const std::string& name : {name_libzip_reads(path), held}) {
    if (name == path) continue;
    TRY_ASSIGN(bytes, contents.attachment(name));
    if (!bytes) continue;
    log().warn("research import: attachment {} read from the entry {}, its name as the archive holds it", key, name);
    return std::move(*bytes);
  }
  log().warn("research import: attachment {} has no entry for its path; imported without bytes", key);
  return Bytes();
}

Result<void> insert_media(sqlite::Connection& db, const ArchiveContents& contents, Json& row) {
  auto key = text_of(row, "key");
  if (!key) return base::Ok();
  Bytes bytes;
  if (auto path = text_of(row, "path")) {
    TRY_ASSIGN(bytes, media_bytes(contents, *key, *path));
  }
  return run(db, "INSERT INTO media (key, name, mime, bytes, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             {*key, text_or_empty(row, "name"), text_or_empty(row, "mime"), bytes,
              integer_of(row, "created_at").value_or(0)});
}

Result<void> write_rows(sqlite::Connection& db, const ResearchFile& file) {
  // Rows may arrive in any order: the references are checked once, at commit.
  TRY_VOID(sqlite::pragma_update_bool(db, "defer_foreign_keys", true));
  auto each = [&db](Result<void> (*insert)(sqlite::Connection&, Json&)) -> RowWriter {
    return [&db, insert](Json& row, int64_t) { return insert(db, row); };
  };
  const ArchiveContents& contents = *file.contents;
  const std::pair<const char*, RowWriter> tables[] = {
      {"databases", document_writer(db, "databases", false)},
      {"pages", document_writer(db, "pages", true)},
      {"charts", each(insert_chart)},
      {"attributes", each(insert_attribute)},
      {"products", document_writer(db, "products", false)},
      {"values", each(insert_value)},
      {"agents", each(insert_agent)},
      {"messages", each(insert_message)},
      {"patents", record_list_writer(db, "patents")},
      {"papers", record_list_writer(db, "papers")},
      {"standards", record_list_writer(db, "standards")},
      {"snapshots", each(insert_snapshot)},
      {"deltas", each(insert_delta)},
      {"events", each(insert_event)},
      {"media", [&](Json& row, int64_t) { return insert_media(db, contents, row); }},
  };
  for (const auto& [table, write] : tables) TRY_VOID(write_table(file, table, write));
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
