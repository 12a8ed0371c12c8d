// Filling export rows.
#include "store/exporter/row_cells.h"

#include <algorithm>

#include "base/json/json_writer.h"
#include "store/exporter/export_columns.h"

namespace store::exporter {
namespace {

constexpr std::string_view kNullCell = "null";

// A number that is not UTF-8 cannot be written as a JSON string; its cell is null
// like any other value the writer refuses.
std::string quoted_number(std::string_view publication_number) {
  std::string out;
  if (!base::json::append_json_string(publication_number, out).ok()) return std::string(kNullCell);
  return out;
}

}  // namespace

Row row_cells_from_document(std::span<const patent_document_model::columns::ColumnCell> cells,
                            std::string_view publication_number, std::span<const std::string_view> column_names) {
  Row row;
  row.reserve(column_names.size());
  for (std::string_view name : column_names) {
    if (name == kPublicationNumberColumn) {
      row.push_back(quoted_number(publication_number));
      continue;
    }
    auto it = std::find_if(cells.begin(), cells.end(), [&](const auto& cell) { return cell.name == name; });
    row.push_back(it == cells.end() ? std::string(kNullCell) : it->text);
  }
  return row;
}

Row row_cells_without_document(std::string_view publication_number, std::span<const std::string_view> column_names) {
  return row_cells_from_document({}, publication_number, column_names);
}

}  // namespace store::exporter
