// The removed-document rule of the archive export.
#include "store/bundle/removed_rule.h"

namespace store::bundle {
namespace {

// A member counts as set when present and not null (false and "" are set).
bool is_removed(const Json& doc) {
  if (!doc.is_object()) return false;
  auto it = doc.find("deletedAt");
  return it != doc.end() && !it->is_null();
}

std::string member_text(const Json& doc, const char* key) {
  if (!doc.is_object()) return {};
  auto it = doc.find(key);
  // The string test comes before get, which throws on any other type, so a number or null here
  // reads as "".
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool settings_record_removed(const Json& doc, const TextSet& removed_records) {
  if (!doc.is_object()) return false;
  auto settings = doc.find("settings");
  if (settings == doc.end() || !settings->is_object()) return false;
  auto record = settings->find("record");
  return record != settings->end() && record->is_string() && removed_records.count(record->get<std::string>());
}

bool left_out(std::string_view table, const TextSet& removed_records, const TextSet& removed_attributes,
              const TextSet& removed_ids, const Json& doc) {
  if (table == "pages") return is_removed(doc) || settings_record_removed(doc, removed_records);
  // Reads the ids that keep_unless_removed gathered in earlier calls, so pages must be walked
  // before charts: once page "p1" is dropped, a chart whose page is "p1" goes too, but a chart
  // seen before its page would stay.
  if (table == "charts") return is_removed(doc) || removed_ids.count(member_text(doc, "page"));
  if (table == "values") {
    if (is_removed(doc)) return true;
    std::string attribute = member_text(doc, "attribute");
    // The attribute is tried whole against the attributes, then by pieces against the records:
    // "r1+r2" goes when "r2" is a removed record, even if "r1+r2" is not a removed attribute.
    return removed_attributes.count(attribute) || removed_records.count(doc_record_text(doc)) ||
           any_split_piece_in_set(attribute, '+', removed_records);
  }
  if (table == "products" || table == "attributes") return is_removed(doc);
  return false;
}

}  // namespace

bool any_split_piece_in_set(std::string_view text, char separator, const TextSet& set) {
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The set hashes std::string only, so the view is copied for the lookup.
    if (set.count(std::string(piece))) return true;
    if (end == std::string_view::npos) return false;
    // With "a+" the first pass tests "a" and sets start to 2, the text's size; substr still
    // accepts that position and yields the empty last piece, after which the loop ends.
    start = end + 1;
  }
}

std::string doc_record_text(const Json& doc) { return member_text(doc, "record"); }

bool keep_unless_removed(std::string_view table, const TextSet& removed_records,
                         const TextSet& removed_attributes, TextSet& removed_ids, const Json& doc) {
  if (!left_out(table, removed_records, removed_attributes, removed_ids, doc)) return true;
  // Added only after the decision, so a document is never judged by its own id.
  removed_ids.insert(member_text(doc, "_id"));
  return false;
}

Result<TextSet> query_id_set(sqlite::Connection& connection, std::string_view sql) {
  TRY_ASSIGN(sqlite::Statement statement, connection.prepare(sql));
  TextSet ids;
  // A failing row or query returns its error here, and the ids gathered so far are discarded;
  // repeated ids collapse into one.
  TRY_VOID(statement.for_each({}, [&](const sqlite::Row& row) -> store::Result<void> {
    TRY_ASSIGN(std::string id, row.text(0));
    ids.insert(std::move(id));
    return base::Ok();
  }));
  return ids;
}

}  // namespace store::bundle
