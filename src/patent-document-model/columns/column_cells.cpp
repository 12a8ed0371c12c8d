// The cells of a list of columns.
#include "patent-document-model/columns/patent_columns.h"
#include "patent-document-model/kinds/column_cell.h"

namespace patent_document_model::columns {

// The cells hold views of the column names, so the table's name texts must outlive the result.
std::vector<ColumnCell> column_cells(const PatentDocument& document, ColumnTable columns) {
  std::vector<ColumnCell> cells;
  cells.reserve(columns.size());
  for (const ColumnSpec& column : columns) {
    // An unknown name gives JSON null and still gets its cell, so cells and columns match index by
    // index.
    nlohmann::ordered_json value = column_value(document, column.name);
    cells.push_back(ColumnCell{column.name, column_cell_json_text(column.kind, &value)});
  }
  return cells;
}

}  // namespace patent_document_model::columns
