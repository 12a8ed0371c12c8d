// Record cells by column.
#include "store/exporter/record_column_cells.h"

#include "patent-document-model/kinds/column_cell.h"

namespace store::exporter {

std::vector<std::string> record_column_cells(std::span<const Record> records, std::string_view column,
                                             patent_document_model::ValueKind kind) {
  std::vector<std::string> cells;
  cells.reserve(records.size());
  for (const Record& record : records) {
    // Stays null when there is no such member, yet a cell is still pushed, so cells and records
    // line up by index. A member holding JSON null is passed as a pointer to that null, not as
    // missing.
    const nlohmann::ordered_json* member = nullptr;
    if (record.document.is_object()) {
      auto it = record.document.find(column);
      if (it != record.document.end()) member = &*it;
    }
    cells.push_back(patent_document_model::column_cell_json_text(kind, member));
  }
  return cells;
}

}  // namespace store::exporter
