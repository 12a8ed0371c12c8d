// Small operations the named mutations share: labels of claim values and notes,
// product names, the registry row's name and stamp, page ordering and document tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

inline constexpr std::string_view kUntitledProduct = "Untitled product";

// "{record} · Claim {claim} · {targets joined by " + "}"; product targets by name.
Result<std::string> claim_value_label(ResearchDbConnection& db, const Json& value_doc);
// "{attribute name or Note} · {product name or record}".
Result<std::string> note_value_label(ResearchDbConnection& db, const Json& value_doc);

// None without a row; the name, or "Untitled product" when it is not a non-empty text.
Result<std::optional<std::string>> product_name(ResearchDbConnection& db, std::string_view product_id);

// The registry row's name and updated_at, or updated_at alone; an unknown id is no error.
Result<void> rename_database(sqlite::Connection& registry, std::string_view id, const std::optional<std::string>& name);

// Stable sort: numeric order first ascending, then latest updated_at first.
void sort_docs(std::vector<Json>& docs);

bool doc_has_deleted_at(std::optional<Json> doc);
bool doc_type_is_note(std::optional<Json> doc);
bool doc_type_is_table(std::optional<Json> doc);

}  // namespace store::localdb
