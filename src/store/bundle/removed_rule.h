// Which documents a research archive leaves out: the ones the user removed and the
// ones that hang on them. The export walks the document tables in a fixed order and
// collects the ids it left out, so that later rows referring to them go too.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"
#include "store/sqlite/connection.h"

namespace store::bundle {

using TextSet = std::unordered_set<std::string>;
using Json = nlohmann::ordered_json;

// True when a piece of `text`, split at every `separator` (empty pieces included), is
// in the set.
bool any_split_piece_in_set(std::string_view text, char separator, const TextSet& set);

// The member `record` when the value is an object and the member a string; else "".
std::string doc_record_text(const Json& doc);

// Whether the export keeps `doc` of `table`. pages: dropped when removed or when
// /settings/record is a removed record; charts: when removed or their page was left
// out; values: when removed, of a removed attribute, of a removed record, or when a
// "+"-piece of the attribute is a removed record; products and attributes: when
// removed; every other table: kept. A dropped document's `_id` ("" without one) joins
// `removed_ids`.
bool keep_unless_removed(std::string_view table, const TextSet& removed_records,
                         const TextSet& removed_attributes, TextSet& removed_ids, const Json& doc);

// The texts of the first column of every row of a parameterless query.
Result<TextSet> query_id_set(sqlite::Connection& connection, std::string_view sql);

}  // namespace store::bundle
