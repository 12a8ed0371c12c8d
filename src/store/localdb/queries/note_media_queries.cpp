// The note and media queries: a note's latest snapshot, its steps since a version and
// its head version; file listings, summaries, look-ups by key and hash, attachments,
// the gallery pages and data URLs.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/text/base64.h"
#include "store/localdb/json/members.h"
#include "store/localdb/notes.h"
#include "store/localdb/queries/query_params.h"

namespace store::localdb::queries {
namespace {

// Most keys one media_names or media_attachments call looks at.
constexpr std::size_t kMaxMediaKeys = 100;
// Gallery page sizes.
constexpr int64_t kDefaultGalleryLimit = 50;
// A gallery call can encode up to 101 images: a full page and the extra row that tells whether
// more follow.
constexpr int64_t kMaxGalleryLimit = 100;

// A condition for the WHERE clauses of the hash look-up and the gallery, leaving out keys with
// these two endings. media_list does not use it and returns such rows too.
constexpr std::string_view kNotCompanion = "key NOT LIKE '%.layout.json' AND key NOT LIKE '%.md.json'";

// The bytes are viewed as characters without a copy. Base64 writes 4 characters for 3 bytes, so a
// 3 MB file gives a URL of about 4 MB; empty bytes give a URL that ends at the comma.
std::string data_url(std::string_view mime, const std::vector<uint8_t>& bytes) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return fmt::format("data:{};base64,{}", mime, base::encode_base64(raw));
}

Json file_item(std::string key, std::string name, std::string mime, int64_t size, std::string url) {
  Json item = Json::object();
  item["key"] = std::move(key);
  item["name"] = std::move(name);
  item["type"] = std::move(mime);
  item["size"] = size;
  // Copied here because the next line moves the string away; the order of the two lines matters.
  item["url"] = url;
  item["thumbnailUrl"] = std::move(url);
  return item;
}

// Holds no file content: both callers take the size from length(bytes) in their SQL, so the blob
// itself is not handed over.
Json summary(std::string key, std::string name, std::string mime, int64_t size, int64_t created_at) {
  Json item = Json::object();
  item["key"] = std::move(key);
  item["name"] = std::move(name);
  item["mime"] = std::move(mime);
  item["size"] = size;
  item["createdAt"] = created_at;
  return item;
}

// The file item of one key with the data URL of its bytes; none without a row.
Result<std::optional<Json>> attachment_of(sqlite::Statement& statement, const std::string& key) {
  // The statement must select name, mime and bytes in this order, as the callback reads them by
  // index. Both the single and the batch look-up pass such a statement in.
  return statement.query_optional({key}, [&](const sqlite::Row& row) -> store::Result<Json> {
    TRY_ASSIGN(std::string name, row.text(0));
    TRY_ASSIGN(std::string mime, row.text(1));
    TRY_ASSIGN(std::vector<uint8_t> bytes, row.blob(2));
    std::string url = data_url(mime, bytes);
    return file_item(key, std::move(name), std::move(mime), static_cast<int64_t>(bytes.size()), std::move(url));
  });
}

// The single-row look-ups answer null on a missing row and on any failure of their
// statement alike: the interface shows both as a file that is not there.
Json null_on_error(Result<std::optional<Json>> result) {
  // The second test is needed because a look-up that succeeds without finding a row is ok but
  // holds an empty optional.
  if (!result.ok() || !*result) return nullptr;
  return std::move(**result);
}

Result<Json> note_snapshot(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string id, required_text(params, "id"));
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT content, version FROM snapshots WHERE key = ?1 ORDER BY version DESC LIMIT 1"));
  TRY_ASSIGN(auto found, statement.query_optional({id}, [](const sqlite::Row& row) -> store::Result<Json> {
    Json out = Json::object();
    TRY_ASSIGN(out["content"], row.text(0));
    TRY_ASSIGN(out["version"], row.int64(1));
    return out;
  }));
  // A note without a snapshot still gets an object, with null content and no version member,
  // whereas a failed statement has already returned its error above.
  if (found) return std::move(*found);
  Json out = Json::object();
  out["content"] = nullptr;
  return out;
}

Result<Json> note_steps(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string id, required_text(params, "id"));
  // Without a version the count starts at 0, so the steps of the whole stored history are
  // returned.
  int64_t version = optional_integer(params, "version").value_or(0);
  TRY_ASSIGN(NoteSteps steps, read_note_deltas(db, id, version));
  // Nothing newer than the caller's version is answered with null, not with empty lists.
  if (steps.steps.empty()) return Json();
  Json out = Json::object();
  out["steps"] = json::texts_json(steps.steps);
  Json client_ids = Json::array();
  for (auto& c : steps.client_ids) client_ids.push_back(std::move(c));
  out["clientIds"] = std::move(client_ids);
  // The version reached once the returned steps are applied: from version 12 with 3 steps it is
  // 15. This relies on the stored batches following one another without gaps or overlaps after the
  // caller's version.
  out["version"] = version + static_cast<int64_t>(steps.steps.size());
  return out;
}

Result<Json> note_latest_version(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string id, required_text(params, "id"));
  TRY_ASSIGN(int64_t head, note_head_version(db, id));
  // A head of 0, which a note without any rows has, is answered with null and not with the number.
  return head == 0 ? Json() : Json(head);
}

Result<Json> media_list(ResearchDbConnection& db, const Json&) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare_cached("SELECT key, name, mime, created_at, length(bytes) FROM media ORDER BY created_at"));
  Json out = Json::array();
  TRY_VOID(statement.for_each({}, [&](const sqlite::Row& row) -> Result<void> {
    Json item = Json::object();
    TRY_ASSIGN(item["key"], row.text(0));
    TRY_ASSIGN(item["name"], row.text(1));
    TRY_ASSIGN(item["mime"], row.text(2));
    TRY_ASSIGN(item["createdAt"], row.int64(3));
    TRY_ASSIGN(item["size"], row.int64(4));
    out.push_back(std::move(item));
    return base::Ok();
  }));
  return out;
}

// Errors are passed on from here, and media_meta turns them into null. The column order differs
// from that of read_by_hash, so each callback's indexes must be kept in step with its own SELECT.
Result<std::optional<Json>> read_meta(ResearchDbConnection& db, const std::string& key) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare("SELECT name, mime, created_at, length(bytes) FROM media WHERE key = ?1"));
  return statement.query_optional({key}, [&](const sqlite::Row& row) -> store::Result<Json> {
    TRY_ASSIGN(std::string name, row.text(0));
    TRY_ASSIGN(std::string mime, row.text(1));
    TRY_ASSIGN(int64_t created_at, row.int64(2));
    TRY_ASSIGN(int64_t size, row.int64(3));
    return summary(key, std::move(name), std::move(mime), size, created_at);
  });
}

Result<Json> media_meta(ResearchDbConnection& db, const Json& params) {
  // A failure to read the parameter is still returned as an error; only the look-up goes through
  // null_on_error.
  TRY_ASSIGN(std::string key, required_text(params, "key"));
  return null_on_error(read_meta(db, key));
}

std::vector<std::string> media_keys(const Json& params) {
  std::vector<std::string> keys = unique_text_list(params, "keys");
  // The cut is silent: of 130 keys the first 100 are looked up and the other 30 get no item.
  if (keys.size() > kMaxMediaKeys) keys.resize(kMaxMediaKeys);
  return keys;
}

// A key without a row, or one whose read fails, loses only its own item. The answer can therefore
// be shorter than the key list, and callers must match items by their key member, not by position.
Result<Json> media_names(ResearchDbConnection& db, const Json& params) {
  Json out = Json::array();
  for (const auto& key : media_keys(params)) {
    auto statement = db.prepare_cached("SELECT name FROM media WHERE key = ?1");
    if (!statement) continue;
    auto name = statement->query_optional({key}, [](const sqlite::Row& row) { return row.text(0); });
    if (!name.ok() || !*name) continue;
    Json item = Json::object();
    item["key"] = key;
    item["name"] = std::move(**name);
    out.push_back(std::move(item));
  }
  return out;
}

// Several files may have the same hash, and the one created first is returned. The hash is bound
// as a parameter; only the constant condition is formatted into the text.
Result<std::optional<Json>> read_by_hash(ResearchDbConnection& db, const std::string& hash) {
  TRY_ASSIGN(sqlite::Statement statement,
             db.prepare(fmt::format("SELECT key, name, mime, length(bytes), created_at FROM media\n"
                                    "WHERE hash = ?1 AND {}\n"
                                    "ORDER BY created_at LIMIT 1",
                                    kNotCompanion)));
  return statement.query_optional({hash}, [](const sqlite::Row& row) -> store::Result<Json> {
    TRY_ASSIGN(std::string key, row.text(0));
    TRY_ASSIGN(std::string name, row.text(1));
    TRY_ASSIGN(std::string mime, row.text(2));
    TRY_ASSIGN(int64_t size, row.int64(3));
    TRY_ASSIGN(int64_t created_at, row.int64(4));
    return summary(std::move(key), std::move(name), std::move(mime), size, created_at);
  });
}

Result<Json> media_by_hash(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string hash, required_text(params, "hash"));
  return null_on_error(read_by_hash(db, hash));
}

Result<std::optional<Json>> read_attachment(ResearchDbConnection& db, const std::string& key) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare("SELECT name, mime, bytes FROM media WHERE key = ?1"));
  return attachment_of(statement, key);
}

Result<Json> media_attachment(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string key, required_text(params, "key"));
  return null_on_error(read_attachment(db, key));
}

// Unlike media_attachment, which answers null, a key without a file is left out. The full contents
// of up to 100 files are encoded into one answer, so its size grows with the files asked for.
Result<Json> media_attachments(ResearchDbConnection& db, const Json& params) {
  Json out = Json::array();
  for (const auto& key : media_keys(params)) {
    auto statement = db.prepare_cached("SELECT name, mime, bytes FROM media WHERE key = ?1");
    if (!statement) continue;
    auto item = attachment_of(*statement, key);
    if (item.ok() && *item) out.push_back(std::move(**item));
  }
  return out;
}

Result<Json> media_gallery(ResearchDbConnection& db, const Json& params) {
  // Stays empty when no kind is given, and the gallery then shows images and other files together.
  // An unknown kind fails instead of falling back to that.
  std::string_view condition;
  if (auto kind = optional_text(params, "kind")) {
    if (*kind == "files") {
      condition = " AND mime NOT LIKE 'image/%'";
    } else if (*kind == "screenshots" || *kind == "images") {
      condition = " AND mime LIKE 'image/%'";
    } else {
      return base::Err(StoreError::io(fmt::format("unknown media kind: {}", *kind)));
    }
  }
  // A negative offset becomes 0. A limit of 0 becomes 1, and one of 500 becomes 100.
  int64_t offset = std::max<int64_t>(0, optional_integer(params, "offset").value_or(0));
  int64_t limit = std::clamp<int64_t>(optional_integer(params, "limit").value_or(kDefaultGalleryLimit), 1,
                                      kMaxGalleryLimit);
  // The condition is one of three constant texts, so the requested kind itself does not enter the
  // SQL and there are only three statements to cache. The CASE returns bytes for images alone,
  // which keeps other files' contents from being loaded. Sorting by key as well gives files with
  // equal created_at a fixed order; without it, a file could show up on two pages or on none.
  TRY_ASSIGN(sqlite::Statement statement, db.prepare_cached(fmt::format("SELECT key, name, mime, length(bytes),\n"
                                                                        "CASE WHEN mime LIKE 'image/%' THEN bytes END\n"
                                                                        "FROM media\n"
                                                                        "WHERE {}{}\n"
                                                                        "ORDER BY created_at DESC, key LIMIT ?1 OFFSET ?2",
                                                                        kNotCompanion, condition)));
  Json files = Json::array();
  // Asks for one row more than the page holds: with a limit of 50, a 51st row proves that another
  // page exists and is cut off below, while 50 rows or fewer mean the end.
  TRY_VOID(statement.for_each({limit + 1, offset}, [&](const sqlite::Row& row) -> Result<void> {
    TRY_ASSIGN(std::string key, row.text(0));
    TRY_ASSIGN(std::string name, row.text(1));
    TRY_ASSIGN(std::string mime, row.text(2));
    TRY_ASSIGN(int64_t size, row.int64(3));
    TRY_ASSIGN(std::optional<std::vector<uint8_t>> bytes, row.optional_blob(4));
    // The CASE gives NULL for files that are not images, so both URL members of their items are
    // empty strings.
    std::string url = bytes ? data_url(mime, *bytes) : std::string();
    files.push_back(file_item(std::move(key), std::move(name), std::move(mime), std::max<int64_t>(0, size), std::move(url)));
    return base::Ok();
  }));
  bool has_more = static_cast<int64_t>(files.size()) > limit;
  if (has_more) files.erase(files.begin() + limit, files.end());
  Json out = Json::object();
  out["files"] = std::move(files);
  out["hasMore"] = has_more;
  return out;
}

Result<std::optional<Json>> read_data_url(ResearchDbConnection& db, const std::string& key) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare("SELECT mime, bytes FROM media WHERE key = ?1"));
  return statement.query_optional({key}, [](const sqlite::Row& row) -> store::Result<Json> {
    TRY_ASSIGN(std::string mime, row.text(0));
    TRY_ASSIGN(std::vector<uint8_t> bytes, row.blob(1));
    // The answer is a bare JSON string, not an object like the one media_attachment gives.
    return Json(data_url(mime, bytes));
  });
}

Result<Json> media_data_url(ResearchDbConnection& db, const Json& params) {
  TRY_ASSIGN(std::string key, required_text(params, "key"));
  return null_on_error(read_data_url(db, key));
}

// A new query has to be added here to be part of the span returned below.
constexpr NamedQuery kNoteMediaQueries[] = {
    {"note_snapshot", note_snapshot},
    {"note_steps", note_steps},
    {"note_latest_version", note_latest_version},
    {"media_list", media_list},
    {"media_meta", media_meta},
    {"media_names", media_names},
    {"media_by_hash", media_by_hash},
    {"media_attachment", media_attachment},
    {"media_attachments", media_attachments},
    {"media_gallery", media_gallery},
    {"media_data_url", media_data_url},
};

}  // namespace

std::span<const NamedQuery> note_media_queries() { return kNoteMediaQueries; }

}  // namespace store::localdb::queries
