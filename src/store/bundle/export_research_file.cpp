// The research archive export.
#include "store/bundle/export_research_file.h"

#include <fmt/format.h>

#include <ctime>
#include <string>
#include <utility>

#include "base/json/json_value_reader.h"
#include "store/bundle/archive_texts.h"
#include "store/bundle/attachment_names.h"
#include "store/bundle/removed_rule.h"
#include "store/bundle/zip_writer.h"
#include "store/common/clock.h"
#include "base/json/sorted_writer.h"

namespace store::bundle {
namespace {

template <typename T>
using Result = base::Result<T, StoreError>;
using Row = sqlite::Row;

constexpr int kManifestIndent = 2;
constexpr const char* kDocumentTables[] = {"databases", "pages", "charts", "attributes", "products", "values"};

struct TableLines {
  std::string name;
  std::vector<Json> lines;
};

struct Attachment {
  std::string entry;
  Bytes bytes;
};

// The working state of one export.
struct Export {
  TextSet removed_attributes;
  TextSet removed_records;
  TextSet removed_ids;
  std::vector<TableLines> tables;
  std::vector<Json> media_lines;
  std::vector<Attachment> attachments;
  bool with_papers = false;
};

std::optional<Json> parsed(std::string_view text) {
  auto value = base::json::read_json_value(text);
  if (!value.ok()) return std::nullopt;
  return std::move(value).value();
}

// Runs a parameterless query and hands each row to fn.
template <typename F>
Result<void> each_row(sqlite::Connection& db, std::string_view sql, F&& fn) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare(sql));
  return statement.for_each({}, std::forward<F>(fn));
}

Result<void> read_removed_sets(sqlite::Connection& db, Export& out) {
  TRY_ASSIGN(out.removed_attributes,
             query_id_set(db, "SELECT id FROM attributes WHERE doc ->> '$.deletedAt' IS NOT NULL"));
  for (const char* sql : {"SELECT id FROM products WHERE doc ->> '$.deletedAt' IS NOT NULL",
                          "SELECT pub FROM patents WHERE deletedAt IS NOT NULL",
                          "SELECT id FROM papers WHERE deletedAt IS NOT NULL",
                          "SELECT id FROM standards WHERE deletedAt IS NOT NULL"}) {
    TRY_ASSIGN(TextSet ids, query_id_set(db, sql));
    out.removed_records.merge(ids);
  }
  out.removed_ids = out.removed_records;
  return base::Ok();
}

Result<void> read_document_tables(sqlite::Connection& db, Export& out) {
  for (const char* table : kDocumentTables) {
    TableLines kept{table, {}};
    TRY_VOID(each_row(db, fmt::format("SELECT doc FROM \"{}\"", table), [&](const Row& row) -> Result<void> {
      TRY_ASSIGN(std::string text, row.text(0));
      auto doc = base::json::read_json_value(text);
      if (!doc.ok()) return base::Err(StoreError::io(doc.error().to_string()));
      if (keep_unless_removed(table, out.removed_records, out.removed_attributes, out.removed_ids, *doc)) {
        kept.lines.push_back(std::move(doc).value());
      }
      return base::Ok();
    }));
    out.tables.push_back(std::move(kept));
  }
  return base::Ok();
}

Result<void> read_record_lists(sqlite::Connection& db, Export& out) {
  TableLines patents{"patents", {}};
  TRY_VOID(each_row(db, "SELECT seq, pub, added_at, corpus FROM patents WHERE deletedAt IS NULL ORDER BY seq",
                    [&](const Row& row) -> Result<void> {
                      Json line = Json::object();
                      TRY_ASSIGN(line["seq"], row.int64(0));
                      TRY_ASSIGN(line["pub"], row.text(1));
                      TRY_ASSIGN(line["added_at"], row.int64(2));
                      TRY_ASSIGN(line["corpus"], row.text(3));
                      patents.lines.push_back(std::move(line));
                      return base::Ok();
                    }));
  out.tables.push_back(std::move(patents));
  for (const char* table : {"papers", "standards"}) {
    TableLines list{table, {}};
    TRY_VOID(each_row(db, fmt::format("SELECT seq, id, added_at FROM {} WHERE deletedAt IS NULL ORDER BY seq", table),
                      [&](const Row& row) -> Result<void> {
                        Json line = Json::object();
                        TRY_ASSIGN(line["seq"], row.int64(0));
                        TRY_ASSIGN(line["id"], row.text(1));
                        TRY_ASSIGN(line["added_at"], row.int64(2));
                        list.lines.push_back(std::move(line));
                        return base::Ok();
                      }));
    if (list.lines.empty()) continue;
    out.with_papers = true;
    out.tables.push_back(std::move(list));
  }
  return base::Ok();
}

Result<void> read_note_tables(sqlite::Connection& db, Export& out) {
  TableLines snapshots{"snapshots", {}};
  TRY_VOID(each_row(db, "SELECT key, version, content FROM snapshots", [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string key, row.text(0));
    if (out.removed_ids.count(key)) return base::Ok();
    Json line = Json::object();
    TRY_ASSIGN(line["version"], row.int64(1));
    TRY_ASSIGN(std::string content, row.text(2));
    auto value = parsed(content);
    line["content"] = value ? std::move(*value) : Json(std::move(content));
    line["key"] = std::move(key);
    snapshots.lines.push_back(std::move(line));
    return base::Ok();
  }));
  out.tables.push_back(std::move(snapshots));

  TableLines deltas{"deltas", {}};
  TRY_VOID(each_row(db, "SELECT key, version, clientId, steps FROM deltas", [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string key, row.text(0));
    if (out.removed_ids.count(key)) return base::Ok();
    Json line = Json::object();
    TRY_ASSIGN(line["version"], row.int64(1));
    TRY_ASSIGN(std::string client, row.text(2));
    TRY_ASSIGN(std::string steps, row.text(3));
    auto client_value = parsed(client);
    auto steps_value = parsed(steps);
    line["clientId"] = client_value ? std::move(*client_value) : Json(nullptr);
    line["steps"] = steps_value ? std::move(*steps_value) : Json::array();
    line["key"] = std::move(key);
    deltas.lines.push_back(std::move(line));
    return base::Ok();
  }));
  out.tables.push_back(std::move(deltas));

  TableLines events{"events", {}};
  TRY_VOID(each_row(db, "SELECT doc FROM events ORDER BY created_at", [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string doc, row.text(0));
    auto value = parsed(doc);
    events.lines.push_back(value ? std::move(*value) : Json(nullptr));
    return base::Ok();
  }));
  out.tables.push_back(std::move(events));
  return base::Ok();
}

Result<void> read_media(sqlite::Connection& db, Export& out) {
  AttachmentNamer namer;
  return each_row(db, "SELECT key, name, mime, bytes, created_at FROM media", [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string key, row.text(0));
    TRY_ASSIGN(std::string name, row.text(1));
    TRY_ASSIGN(std::string mime, row.text(2));
    TRY_ASSIGN(Bytes bytes, row.blob(3));
    TRY_ASSIGN(int64_t created_at, row.int64(4));
    std::string path = std::string(kFilesPrefix) + namer.name_for(name, key, mime);
    Json line = Json::object();
    line["created_at"] = created_at;
    line["key"] = std::move(key);
    line["mime"] = std::move(mime);
    line["name"] = std::move(name);
    line["path"] = path;
    out.media_lines.push_back(std::move(line));
    out.attachments.push_back({std::move(path), std::move(bytes)});
    return base::Ok();
  });
}

std::string text_member(const Json& doc, const char* key, std::string fallback) {
  if (!doc.is_object()) return fallback;
  auto it = doc.find(key);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : fallback;
}

Result<Bytes> manifest_bytes(const Export& out, int64_t exported_at) {
  const Json& first = out.tables.front().lines.empty() ? Json() : out.tables.front().lines.front();
  // nlohmann's plain json keeps object members sorted by key bytes at every level:
  // the manifest's required order.
  nlohmann::json manifest;
  manifest["database"]["id"] = text_member(first, "_id", "");
  manifest["database"]["name"] = text_member(first, "name", std::string(kUntitled));
  manifest["entries"] = nlohmann::json::object();
  for (const auto& table : out.tables) manifest["entries"][table.name + std::string(kTableSuffix)] = table.lines.size();
  manifest["entries"]["media.ndjson"] = out.media_lines.size();
  manifest["entries"]["files"] = out.attachments.size();
  manifest["exportedAt"] = exported_at;
  manifest["format"] = kFormat;
  manifest["schemaVersion"] = kSchemaVersion;
  std::string text;
  try {
    text = manifest.dump(kManifestIndent);
  } catch (const std::exception& e) {
    return base::Err(StoreError::io(e.what()));
  }
  text += '\n';
  return Bytes(text.begin(), text.end());
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

Result<Bytes> assemble(Export& out, int64_t exported_at, DosTime text_time, DosTime file_time) {
  TRY_ASSIGN(ZipWriter zip, ZipWriter::create());
  using Method = ZipWriter::Method;
  TRY_VOID(zip.add(std::string(kReadmeEntry), bytes_of(readme_text(out.with_papers)), Method::Deflate, text_time));
  TRY_ASSIGN(Bytes manifest, manifest_bytes(out, exported_at));
  TRY_VOID(zip.add(std::string(kManifestEntry), std::move(manifest), Method::Deflate, text_time));
  for (auto& table : out.tables) {
    TRY_ASSIGN(Bytes lines, ndjson_bytes(table.lines));
    table.lines.clear();
    TRY_VOID(zip.add(table.name + std::string(kTableSuffix), std::move(lines), Method::Deflate, text_time));
  }
  TRY_ASSIGN(Bytes media, ndjson_bytes(out.media_lines));
  TRY_VOID(zip.add("media.ndjson", std::move(media), Method::Deflate, text_time));
  for (auto& attachment : out.attachments) {
    TRY_VOID(zip.add(attachment.entry, std::move(attachment.bytes), Method::Store, file_time));
  }
  return zip.finish();
}

DosTime dos_now() { return dos_time_of(std::time(nullptr)); }

}  // namespace

Result<Bytes> ndjson_bytes(std::span<const Json> lines) {
  std::string text;
  for (const Json& line : lines) {
    auto written = json::to_sorted_string(line);
    if (!written.ok()) return base::Err(StoreError::io(written.error()));
    text += *written;
    text += '\n';
  }
  return bytes_of(text);
}

Result<Bytes> export_research_file(sqlite::Connection& db) {
  Export out;
  TRY_VOID(read_removed_sets(db, out));
  TRY_VOID(read_document_tables(db, out));
  TRY_VOID(read_record_lists(db, out));
  TRY_VOID(read_note_tables(db, out));
  TRY_VOID(read_media(db, out));
  const int64_t exported_at = now_unix_ms();
  const DosTime text_time = dos_now();
  const DosTime file_time = dos_now();
  return assemble(out, exported_at, text_time, file_time);
}

}  // namespace store::bundle
