// The record, product and export-manifest queries, and the ids of everything in the
// trash.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "store/localdb/documents.h"
#include "store/localdb/export_bookkeeping.h"
#include "store/localdb/json/members.h"
#include "store/localdb/queries/query_params.h"
#include "store/localdb/query_docs.h"
#include "store/exporter/export_columns.h"
#include "patent-document-model/kinds/document_kind.h"
#include "store/localdb/trash_reads.h"

namespace store::localdb::queries {
namespace {

// The most products a search answers.
constexpr int kMaxProductSearchResults = 20;

// Patents are keyed by their pub column, and every other kind by id.
std::string_view key_column(std::string_view kind) { return kind == "patent" ? "pub" : "id"; }

// Lists the keys of one kind in seq order. The table name is the kind plus "s", so "patent" reads
// pub from patents. Both kind and condition become part of the SQL text, so they must not carry
// raw parameter text, and the condition must begin with a space.
Result<Json> record_keys(ResearchDbConnection& db, std::string_view kind, std::string_view condition) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached(fmt::format("SELECT {} FROM {}s{} ORDER BY seq", key_column(kind), kind, condition)));
  TRY_ASSIGN(std::vector<std::string> keys,
             statement.query_all({}, [](const sqlite::Row& row) { return row.text(0); }));
  return json::texts_json(keys);
}

Result<Json> records_list(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string kind, record_table_for_any_kind(optional_text(params, "object")));
  return record_keys(db, kind, " WHERE deletedAt IS NULL");
}

// The condition looks at corpus alone, so unlike records_list it does not leave out records with a
// deletedAt.
Result<Json> records_pending(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string kind, record_table_for_kind(optional_text(params, "object")));
  return record_keys(db, kind, " WHERE corpus = 'pending'");
}

Result<Json> product_get(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string id, required_text(params, "product"));
  TRY_ASSIGN(std::optional<Json> doc, get_doc(db, "products", id));
  return doc_or_null(std::move(doc));
}

// Returns products with a deletedAt as well, in no fixed order.
Result<Json> products_by_db(ResearchDbConnection& db, const Json&) { return query_docs(db, "SELECT doc FROM products"); }

Result<Json> products_search(ResearchDbConnection& db, const Json& params) {
  // % and _ keep their LIKE meaning: the interface's search box passes them through.
  std::string pattern = "%" + optional_text(params, "query").value_or("") + "%";
  // The text is built once, since only the constant limit goes into it. The pattern is bound on
  // each call: "bat" becomes "%bat%", and a missing query becomes "%%", which matches every
  // product that has a name.
  static const std::string sql = fmt::format(
      "SELECT doc FROM products WHERE doc ->> 'name' LIKE ?1 AND doc ->> '$.deletedAt' IS NULL LIMIT {}",
      kMaxProductSearchResults);
  return query_docs(db, sql, {pattern});
}

// Lists the files of the current export of one kind, together with the ids of its trashed records.
Result<Json> manifest(ResearchDbConnection& db, const Json& params) {
  std::optional<std::string> object = optional_text(params, "object");
  // Anything other than paper or standard falls back to patent. This also limits the text
  // formatted into the SQL below to three fixed words.
  std::string kind = object && (*object == "paper" || *object == "standard") ? *object : "patent";
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare(fmt::format(
                 "SELECT id, COALESCE(doc -> 'metadata' -> 'export_versions' ->> '{}', 0) FROM databases", kind)));
  using Head = std::pair<std::string, int64_t>;
  TRY_ASSIGN(Head head, statement.query_row({}, [](const sqlite::Row& row) -> store::Result<Head> {
    TRY_ASSIGN(std::string id, row.text(0));
    TRY_ASSIGN(int64_t version, row.int64(1));
    return Head(std::move(id), version);
  }));
  TRY_ASSIGN(std::vector<std::string> removed, trashed_record_ids_joined(db, kind));
  const auto& [id, version] = head;
  Json entries = Json::array();
  // Version 0 yields no entries, but the removed ids are still reported.
  if (version != 0) {
    // Patents use the bare database id and the other kinds add their name. For database "d1" at
    // version 3, the index keys are local/d1/3/index for patents and local/d1_paper/3/index for
    // papers.
    std::string scope = kind == "patent" ? id : fmt::format("{}_{}", id, kind);
    auto push = [&](std::string_view attribute) {
      Json entry = Json::object();
      entry["attribute"] = attribute;
      entry["key"] = fmt::format("local/{}/{}/{}", scope, version, attribute);
      entry["url"] = nullptr;
      entries.push_back(std::move(entry));
    };
    push("index");
    // After the index comes one entry for each exported column. Patents take their columns from
    // the exporter and the other kinds from the document model. A kind name the model does not
    // know leaves just the index.
    if (kind == "patent") {
      for (std::string_view name : exporter::export_column_names()) push(name);
    } else if (auto document_kind = patent_document_model::document_kind_from_name(kind)) {
      for (std::string_view name : patent_document_model::kind_column_list(patent_document_model::kind_columns(*document_kind))) {
        push(name);
      }
    }
  }
  Json out = Json::object();
  out["exportVersion"] = version;
  out["entries"] = std::move(entries);
  out["removed"] = json::texts_json(removed);
  return out;
}

// Collects the trashed ids under one member for each table. The files member is present but always
// an empty array.
Result<Json> trashed_ids(ResearchDbConnection& db, const Json&) {
  Json out = Json::object();
  for (const char* table : {"attributes", "products", "pages"}) {
    TRY_ASSIGN(std::vector<std::string> ids, trashed_doc_ids(db, table));
    out[table] = json::texts_json(ids);
  }
  out["files"] = Json::array();
  // Pairs the member name in the answer with the singular kind that the lookup expects.
  for (const auto& [member, kind] : {std::pair{"patents", "patent"}, {"papers", "paper"}, {"standards", "standard"}}) {
    TRY_ASSIGN(std::vector<std::string> ids, trashed_record_ids_joined(db, kind));
    out[member] = json::texts_json(ids);
  }
  return out;
}

// The names on the left are what callers ask for, so renaming one changes the interface, while the
// functions can be renamed freely.
constexpr NamedQuery kRecordQueries[] = {
    {"records_list", records_list},
    {"records_pending", records_pending},
    {"product_get", product_get},
    {"products_by_db", products_by_db},
    {"products_search", products_search},
    {"manifest", manifest},
    {"trashed_ids", trashed_ids},
};

}  // namespace

// The span refers to static storage and stays valid after the call.
std::span<const NamedQuery> record_queries() { return kRecordQueries; }

}  // namespace store::localdb::queries
