// One row of the patent export table: a cell text per export column, in column
// order. Cells are compact JSON and never hold a raw line break, so a column's
// cells can be joined by line feeds.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patent-document-model/columns/patent_columns.h"

namespace store::exporter {

using Row = std::vector<std::string>;

// "publication_number" gives the number as a JSON string; every other column the
// text of the first cell of that name, or "null" when there is none.
Row row_cells_from_document(std::span<const patent_document_model::columns::ColumnCell> cells,
                            std::string_view publication_number, std::span<const std::string_view> column_names);

// The number as in row_cells_from_document, "null" for every other column.
Row row_cells_without_document(std::string_view publication_number, std::span<const std::string_view> column_names);

}  // namespace store::exporter
