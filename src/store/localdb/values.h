// Cell values and claim values of table "values": reading a cell, note cells and
// their summaries, and the key objects and tests of claim values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/localdb/types.h"

namespace store::localdb {

// A value document (the `doc` of a "values" row): `_id`, `_creationTime`, `database`,
// `org`, `record`, `attribute`, `value`, optional `search` and `sorting`, `updated_at`,
// and `deletedAt` while in the trash.
using ValueDoc = Json;

// The members every new value document starts with, in their order: `_id`,
// `_creationTime`, `database`, `org`, `record`, `attribute`.
ValueDoc new_value_doc(std::string_view id, int64_t now, std::string_view database, std::string_view org,
                       std::string_view record, std::string_view attribute);

// Longest note summary, in Unicode scalar values.
inline constexpr std::size_t kMaxNoteSummaryChars = 280;

// The live cell value's id: none when there is no live value, every failure an error.
Result<std::optional<std::string>> find_cell_value_id(ResearchDbConnection& db, std::string_view record,
                                                      std::string_view attribute);

// The live cell value unless it is a note cell.
Result<std::optional<ValueDoc>> query_cell_value_doc(ResearchDbConnection& db, std::string_view record,
                                                     std::string_view attribute);
// Whether the live cell value is a note cell.
Result<bool> count_note_cells(ResearchDbConnection& db, std::string_view record, std::string_view attribute);

// The live cell's id; an empty cell gets an empty note cell with its version-1 snapshot.
Result<std::string> ensure_note_cell(ResearchDbConnection& db, std::string_view database, std::string_view org,
                                     std::string_view record, std::string_view attribute);

// Rewrites the note cell's value, search, sorting and updated_at from the note content.
Result<void> refresh_note_summary(ResearchDbConnection& db, std::string_view value_id, const Json& content);

// The summary of a note: its plain text with runs of line breaks collapsed, trimmed,
// cut to kMaxNoteSummaryChars.
std::string note_summary(const Json& content);

// {kind, claim[, dependsOn: the integer elements of source.dependsOn]} unless a key exists.
Json claim_key_object(std::optional<Json> existing, std::string_view kind, int64_t claim, const Json& source);
Json claim_key_with_number(std::optional<Json> existing, std::string_view plan_kind, int64_t claim);

// The document when its /value/kind is a mapping target kind and /value/claim a number.
std::optional<Json> doc_is_claim_value(std::optional<Json> doc);
// The candidate when its kind and claim strictly equal the document's /value/kind and /value/claim.
std::optional<Json> value_matches_kind_and_claim(std::optional<Json> candidate, const Json& doc);

// "paper", "patent", "product" or "standard".
bool is_mapping_target_kind(std::string_view kind);

}  // namespace store::localdb
