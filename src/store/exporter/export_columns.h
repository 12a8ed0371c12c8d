// The columns of the patent export table: "publication_number", then the
// twenty-one document columns in the order the interface has always read them,
// which is not the document model's table order. Rows are filled by name.
#pragma once

#include <span>
#include <string_view>

namespace store::exporter {

inline constexpr std::string_view kPublicationNumberColumn = "publication_number";

// The 22 export column names, in export order.
std::span<const std::string_view> export_column_names();

}  // namespace store::exporter
