// The column names of the record kinds as the exports write them: the patent export
// columns ("publication_number" first) and the column tables of papers and standards.
// The manifest query turns them into column-cache keys.
#pragma once

#include <span>
#include <string_view>

namespace store::localdb {

// The 22 exported patent columns, in export order.
std::span<const std::string_view> patent_export_column_names();
// The column table names of "paper" (22) or "standard" (23), in table order; empty
// for any other kind.
std::span<const std::string_view> kind_column_names(std::string_view kind);

}  // namespace store::localdb
