// The parameter readers of the named queries and the table entry each query family
// adds to the dispatcher. Internal to the query dispatcher and its families.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb::queries {

// One named query: reads its parameters, runs its statements, builds its result.
using QueryFn = Result<Json> (*)(ResearchDbConnection& db, const Json& params);
struct NamedQuery {
  std::string_view name;
  QueryFn run;
};

// The families, each in its own file.
std::span<const NamedQuery> value_queries();
std::span<const NamedQuery> record_queries();
std::span<const NamedQuery> operation_queries();
std::span<const NamedQuery> note_media_queries();
std::span<const NamedQuery> database_queries();

// A string member; io "missing string arg: {key}" otherwise (an empty text is accepted).
Result<std::string> required_text(const Json& params, std::string_view key);
// An integer within the signed 64-bit range; io "missing number arg: {key}" otherwise.
Result<int64_t> required_integer(const Json& params, std::string_view key);
std::optional<std::string> optional_text(const Json& params, std::string_view key);
// None for a float, a text, a number beyond the signed 64-bit range or any other value.
std::optional<int64_t> optional_integer(const Json& params, std::string_view key);
// The string elements of an array member, in order; empty when absent or not an array.
std::vector<std::string> text_list(const Json& params, std::string_view key);
// The same with every repetition dropped (first place kept).
std::vector<std::string> unique_text_list(const Json& params, std::string_view key);

// The last element of a document list, or null.
Json last_doc(Json docs);
// A single-document read: the document, or null.
Json doc_or_null(std::optional<Json> doc);

}  // namespace store::localdb::queries
