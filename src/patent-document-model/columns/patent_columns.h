// The twenty-one columns of a patent document, in table order, and the two ways
// to ask for them: one value by name, or the cells of a list of columns.
//
// A value is built afresh from the document on every call and belongs to the
// caller; a cell is that value written by its value kind (column_cell_json_text).
#pragma once

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patent-document-model/kinds/document_kind.h"
#include "patent-document-model/patent_document.h"

namespace patent_document_model::columns {

// The patent kind's column table: the document columns are exactly its entries.
inline constexpr ColumnTable PATENT_COLUMNS{kPatentColumnTable};

struct ColumnCell {
  std::string_view name;  // the name of the caller's column list
  std::string text;
  bool operator==(const ColumnCell&) const = default;
};

// JSON null for a name that is none of the twenty-one.
nlohmann::ordered_json column_value(const PatentDocument& document, std::string_view name);

// One cell per column, in the list's order.
std::vector<ColumnCell> column_cells(const PatentDocument& document, ColumnTable columns);

}  // namespace patent_document_model::columns
