// Document field updates and single-statement reads.
#include "store/localdb/doc_updates.h"

#include <fmt/format.h>

#include "base/json/number_conversions.h"
#include "store/common/clock.h"
#include "store/localdb/documents.h"
#include "store/localdb/json/equality.h"

namespace store::localdb {
namespace {

// Changes stored documents by reading, modifying and rewriting them, and answers a few
// single-value queries. Each setter hands a lambda to update_doc, which loads the document,
// refuses a missing or unsuitable one, applies the lambda in memory, stamps updated_at if asked
// and stores the result through put_doc. The whole document is rewritten, so a change made by
// someone else between load and store would be lost; the caller's transaction has to prevent that.
// The queries go through one_value, each with a reader that fits its column.
enum class Stamp { Yes, No };

// Load, change, stamp and write back one document. `change` sees an object (a stored
// null becomes an empty object) unless `keep_null` is set.
template <typename F>
Result<void> update_doc(ResearchDbConnection& db, std::string_view table, std::string_view id, Stamp stamp, F&& change,
                        bool keep_null = false) {
  TRY_ASSIGN(std::optional<Json> loaded, get_doc(db, table, id));
  if (!loaded) return base::Err(StoreError::io(fmt::format("doc not found: {}/{}", table, id)));
  Json doc = std::move(*loaded);
  // Null passes because it can still become an object. Everything else that is not an object is
  // refused before the change runs, so nothing is written.
  if (!doc.is_object() && !doc.is_null()) {
    return base::Err(StoreError::io(fmt::format("doc is not an object: {}/{}", table, id)));
  }
  if (doc.is_null() && !keep_null) doc = Json::object();
  change(doc);
  // Stamped after the change, so the clock wins over an updated_at set there. With keep_null the
  // document may still be null, and operator[] would turn it into an object; the test prevents
  // this.
  if (stamp == Stamp::Yes && doc.is_object()) doc["updated_at"] = now_unix_ms();
  return put_doc(db, table, id, doc);
}

// Returns a reference into doc, so edits through it land in the document. A missing member or one
// of another type is replaced by an empty object: a settings of "x" is dropped.
Json& object_member(Json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_object()) doc[key] = Json::object();
  return doc[key];
}

// Blank means missing, null, an empty string or an empty array. A single space, 0, false or an
// empty object counts as a title.
bool is_blank_title(const Json& doc) {
  auto it = doc.find("title");
  if (it == doc.end() || it->is_null()) return true;
  if (it->is_string()) return it->get_ref<const std::string&>().empty();
  if (it->is_array()) return it->empty();
  return false;
}

// The queries passed in are aggregates without GROUP BY, so they yield one row even when nothing
// matches.
template <typename T>
Result<T> one_value(ResearchDbConnection& db, std::string_view sql, sqlite::Params params,
                    Result<T> (*read)(const sqlite::Row&)) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare(sql));
  return statement.query_row(params, read);
}

// Optional because MAX over no rows is NULL.
Result<std::optional<int64_t>> read_optional_int(const sqlite::Row& row) { return row.optional_int64(0); }
Result<int64_t> read_int(const sqlite::Row& row) { return row.int64(0); }
// INTEGER as it is, REAL truncated toward zero (saturating), anything else 0.
Result<int64_t> read_number_truncated(const sqlite::Row& row) {
  // Integers are tried first so that they do not pass through a double, which is exact only up to
  // 2^53. A REAL of 1536.5 gives 1536.
  if (auto integer = row.int64(0); integer.ok()) return *integer;
  if (auto real = row.real(0); real.ok()) return base::json::f64_to_i64_saturating(*real);
  return int64_t{0};
}

}  // namespace

Result<void> set_database_name(ResearchDbConnection& db, std::string_view id, std::string_view name) {
  return update_doc(db, "databases", id, Stamp::Yes, [&](Json& doc) { doc["name"] = name; });
}

Result<void> set_database_counts(ResearchDbConnection& db, std::string_view id, const DatabaseCounts& counts) {
  return update_doc(
      db, "databases", id, Stamp::Yes,
      [&](Json& doc) {
        // Only a stored null gets here without being an object, and it is written back as null.
        if (!doc.is_object()) return;
        auto metadata = doc.find("metadata");
        // Counts go only into an existing metadata object and none is created. The document is
        // still stamped and rewritten when they are skipped.
        if (metadata == doc.end() || !metadata->is_object()) return;
        Json value = Json::object();
        value["patent"] = counts.patent;
        value["product"] = counts.product;
        value["paper"] = counts.paper;
        value["standard"] = counts.standard;
        (*metadata)["counts"] = std::move(value);
      },
      /*keep_null=*/true);
}

Result<void> customize_database(ResearchDbConnection& db, std::string_view id, const DatabaseCustomization& change) {
  return update_doc(db, "databases", id, Stamp::Yes, [&](Json& doc) {
    // Leaves before object_member, so an empty change does not create a settings member;
    // updated_at is still stamped.
    if (!change.icon && change.colored.empty()) return;
    Json& settings = object_member(doc, "settings");
    if (change.icon) settings["icon"] = *change.icon;
    if (change.colored.empty()) return;
    std::vector<Json> colored;
    auto current = settings.find("colored");
    // A stored value that is not an array counts as an empty list and is replaced below.
    if (current != settings.end() && current->is_array()) colored.assign(current->begin(), current->end());
    for (const auto& value : change.colored) {
      // The test runs against the growing list, so repeats within the change are dropped too:
      // stored [a, b] with [b, c, c] gives [a, b, c]. Repeats already stored stay.
      if (!json::slice_contains_value(colored, value)) colored.push_back(value);
    }
    settings["colored"] = Json(colored);
  });
}

Result<void> append_colored_attributes(ResearchDbConnection& db, std::string_view id, const std::vector<Json>& current,
                                       const std::vector<Json>& added) {
  // Unlike customize_database, this ignores the stored list and checks for no repeats: current [a]
  // with added [a] stores [a, a]. The caller must therefore pass an up-to-date current list, or
  // stored entries are lost.
  return update_doc(db, "databases", id, Stamp::Yes, [&](Json& doc) {
    Json list = Json::array();
    for (const auto& v : current) list.push_back(v);
    for (const auto& v : added) list.push_back(v);
    object_member(doc, "settings")["colored"] = std::move(list);
  });
}

Result<void> set_page_order(ResearchDbConnection& db, std::string_view id, int64_t order) {
  return update_doc(db, "pages", id, Stamp::Yes, [&](Json& doc) { doc["order"] = order; });
}

Result<void> rename_page(ResearchDbConnection& db, std::string_view id, std::string_view name) {
  return update_doc(db, "pages", id, Stamp::Yes, [&](Json& doc) { doc["name"] = name; });
}

Result<void> move_page(ResearchDbConnection& db, std::string_view id, const PageMove& move) {
  return update_doc(db, "pages", id, Stamp::Yes, [&](Json& doc) {
    // Order and group change independently; an absent order keeps the stored one.
    if (move.order) doc["order"] = *move.order;
    switch (move.group.kind) {
      case GroupChange::Kind::Leave: break;
      // Erasing a key that is not there does nothing, so removing the group twice is harmless.
      case GroupChange::Kind::Remove: doc.erase("group"); break;
      case GroupChange::Kind::Set: doc["group"] = move.group.text; break;
    }
  });
}

Result<void> set_page_settings(ResearchDbConnection& db, std::string_view id, const std::optional<Json>& settings) {
  return update_doc(db, "pages", id, Stamp::Yes, [&](Json& doc) {
    // Settings are replaced whole, not merged, so members missing from the new value disappear. An
    // absent argument keeps the old settings but still stamps the page, while a JSON null is
    // stored as null.
    if (settings) doc["settings"] = *settings;
  });
}

Result<void> set_page_icon(ResearchDbConnection& db, std::string_view id, const std::optional<Json>& icon) {
  return update_doc(db, "pages", id, Stamp::Yes, [&](Json& doc) {
    if (icon) doc["icon"] = *icon;
  });
}

Result<void> set_chart_config(ResearchDbConnection& db, std::string_view id, const Json& config) {
  return update_doc(db, "charts", id, Stamp::Yes, [&](Json& doc) { doc["config"] = config; });
}

Result<void> set_chart_order(ResearchDbConnection& db, std::string_view id, const std::optional<Json>& order) {
  return update_doc(db, "charts", id, Stamp::Yes, [&](Json& doc) {
    if (order) doc["order"] = *order;
  });
}

Result<void> resize_chart(ResearchDbConnection& db, std::string_view id, const ChartSize& size) {
  return update_doc(db, "charts", id, Stamp::Yes, [&](Json& doc) {
    // Width and height are separate, so resizing in one direction keeps the other.
    if (size.width) doc["width"] = *size.width;
    if (size.height) doc["height"] = *size.height;
  });
}

Result<void> update_attribute(ResearchDbConnection& db, std::string_view id, const AttributeUpdate& update) {
  return update_doc(db, "attributes", id, Stamp::Yes, [&](Json& doc) {
    if (update.name) doc["name"] = *update.name;
    // The new config replaces the old one entirely; callers changing one member must pass the rest
    // as well.
    if (update.config) doc["config"] = *update.config;
  });
}

Result<void> rename_product(ResearchDbConnection& db, std::string_view id, std::string_view name) {
  return update_doc(db, "products", id, Stamp::No, [&](Json& doc) { doc["name"] = name; });
}

Result<void> set_agent_order(ResearchDbConnection& db, std::string_view id, const std::optional<Json>& order) {
  return update_doc(db, "agents", id, Stamp::Yes, [&](Json& doc) {
    if (order) doc["order"] = *order;
  });
}

Result<void> update_agent_doc(ResearchDbConnection& db, std::string_view id, const AgentUpdate& update) {
  return update_doc(db, "agents", id, Stamp::Yes, [&](Json& doc) {
    // put_doc copies this member into the lastMessageAt column, so document and column change
    // together.
    doc["lastMessageAt"] = update.last_message_at;
    // Fills only a blank title, so one that is already set survives later updates.
    if (update.title && is_blank_title(doc)) doc["title"] = *update.title;
    // Without an error, status and error are left alone, so an earlier "failed" is not cleared
    // here.
    if (update.error) {
      doc["status"] = "failed";
      doc["error"] = *update.error;
    }
  });
}

Result<std::optional<int64_t>> query_max_stacked_at(ResearchDbConnection& db) {
  return one_value<std::optional<int64_t>>(
      db, "SELECT MAX(doc ->> '$.stackedAt') FROM operations WHERE doc ->> '$.stackedAt' IS NOT NULL", {},
      read_optional_int);
}

// Counts charts without a deletedAt only, whereas query_max_chart_order takes deleted ones into
// account too.
Result<int64_t> count_live_charts_of_page(ResearchDbConnection& db, std::string_view page) {
  return one_value<int64_t>(db, "SELECT COUNT(*) FROM charts WHERE page = ?1 AND doc ->> '$.deletedAt' IS NULL",
                            {page}, read_int);
}

Result<int64_t> query_max_message_seq(ResearchDbConnection& db, std::string_view agent) {
  // COALESCE turns the NULL of an agent without messages into 0.
  return one_value<int64_t>(db, "SELECT COALESCE(MAX(seq), 0) FROM messages WHERE agent = ?1", {agent}, read_int);
}

Result<int64_t> query_max_chart_order(ResearchDbConnection& db, std::string_view page) {
  // A chart moved between two others has a fractional order (1536.5), and a stored
  // order may be any JSON value: the largest is read as a number, truncated, so a
  // later insert still lands after it.
  return one_value<int64_t>(db, "SELECT COALESCE(MAX(doc ->> '$.order'), 0) FROM charts WHERE page = ?1", {page},
                            read_number_truncated);
}

}  // namespace store::localdb
