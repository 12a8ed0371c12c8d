// Shared mutation operations.
#include "store/localdb/shared_ops.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "store/localdb/json/doc_orderings.h"
#include "store/common/clock.h"
#include "store/localdb/documents.h"
#include "store/localdb/json/equality.h"
#include "store/localdb/json/members.h"

namespace store::localdb {
namespace {

// Builds the label texts the mutations share, stamps registry rows, and orders and tests
// documents. Both label functions take their fields from the value document and then look up names
// in the database; a failed read ends them with an error, while a missing row falls back to some
// text. They rely on product_name, which keeps a missing row (none) apart from a row without a
// usable name (the placeholder). Member lookups give null on anything but an object, so the type
// tests answer false on odd input instead of throwing.
const Json* member(const Json& doc, const char* key) {
  if (!doc.is_object()) return nullptr;
  auto it = doc.find(key);
  return it == doc.end() ? nullptr : &*it;
}

bool type_is(const std::optional<Json>& doc, std::string_view type) {
  if (!doc) return false;
  const Json* t = member(*doc, "type");
  return t && t->is_string() && t->get_ref<const std::string&>() == type;
}

}  // namespace

Result<std::optional<std::string>> product_name(ResearchDbConnection& db, std::string_view product_id) {
  TRY_ASSIGN(std::optional<Json> doc, get_doc(db, "products", product_id));
  if (!doc) return std::optional<std::string>();
  std::string name = json::string_member_or(*doc, "name", "");
  return std::optional<std::string>(name.empty() ? std::string(kUntitledProduct) : name);
}

Result<std::string> claim_value_label(ResearchDbConnection& db, const Json& value_doc) {
  std::string record = json::string_member_or(value_doc, "record", "");
  std::string claim;
  bool products = false;
  if (const Json* value = member(value_doc, "value")) {
    // dump() writes the claim as JSON: the number 3 gives 3, but a string "3" keeps its quotes in
    // the label. Without a claim the place stays empty.
    if (const Json* c = member(*value, "claim")) claim = c->dump();
    const Json* kind = member(*value, "kind");
    products = kind && kind->is_string() && *kind == "product";
  }
  std::string attribute = json::string_member_or(value_doc, "attribute", "");
  std::string targets;
  std::size_t start = 0;
  // Splits the attribute at each '+'. For "a+b" the first pass takes "a" and moves start to 2, the
  // second finds no further '+', takes "b" and stops, giving "a + b". An empty attribute still
  // makes one pass, with one empty part.
  while (true) {
    std::size_t end = attribute.find('+', start);
    std::string part = attribute.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // start is at least 1 from the second part on, even when the attribute begins with '+', so it
    // tells whether a separator is due.
    if (start > 0) targets += " + ";
    if (products) {
      TRY_ASSIGN(std::optional<std::string> name, product_name(db, part));
      // A product whose row is gone reads the same as one without a name.
      targets += name ? *name : std::string(kUntitledProduct);
    } else {
      targets += part;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fmt::format("{} · Claim {} · {}", record, claim, targets);
}

Result<std::string> note_value_label(ResearchDbConnection& db, const Json& value_doc) {
  std::string attribute_name = "Note";
  std::string attribute = json::string_member_or(value_doc, "attribute", "");
  TRY_ASSIGN(std::optional<Json> attribute_doc, get_doc(db, "attributes", attribute));
  if (attribute_doc) {
    const Json* name = member(*attribute_doc, "name");
    // A missing row or a name that is not text leaves "Note"; an empty text is taken as it is.
    if (name && name->is_string()) attribute_name = name->get<std::string>();
  }
  std::string record = json::string_member_or(value_doc, "record", "");
  TRY_ASSIGN(std::optional<std::string> product, product_name(db, record));
  // The record id itself is shown only when no product row has that id.
  return fmt::format("{} · {}", attribute_name, product ? *product : record);
}

Result<void> rename_database(sqlite::Connection& registry, std::string_view id, const std::optional<std::string>& name) {
  int64_t now = now_unix_ms();
  if (name) {
    TRY_VOID(registry.execute("UPDATE databases SET name = ?2, updated_at = ?3 WHERE id = ?1", {id, *name, now}));
  } else {
    // Without a name only the stamp moves; the stored name is left alone rather than set to NULL.
    TRY_VOID(registry.execute("UPDATE databases SET updated_at = ?2 WHERE id = ?1", {id, now}));
  }
  return base::Ok();
}

void sort_docs(std::vector<Json>& docs) {
  // Documents that compare equal keep the order they came in.
  json::sort_stable(docs, [](const Json& a, const Json& b) { return json::compare_docs_by_order(a, b); });
}

// Presence of the key decides, so a deletedAt of null counts as well.
bool doc_has_deleted_at(std::optional<Json> doc) { return doc && doc->is_object() && doc->contains("deletedAt"); }
bool doc_type_is_note(std::optional<Json> doc) { return type_is(doc, "note"); }
bool doc_type_is_table(std::optional<Json> doc) { return type_is(doc, "table"); }

}  // namespace store::localdb
