// patent-doc: command line over the patent document reader and its columns.
//
//   patent-doc read FILE          reads one patent document; prints "ok" and exits 0,
//                                 or prints the reading error and exits 1.
//   patent-doc columns FILE       prints the document's 21 column cells in table
//                                 order, one "name<TAB>cell" line each.
//   patent-doc row DIR PUB...     prints the export row of each publication number
//                                 from the documents in DIR, one line per row with
//                                 its 22 cells separated by tabs.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/log.h"
#include "patent-document-model/columns/patent_columns.h"
#include "patent-document-model/parse_patent_document.h"
#include "store/exporter/export_columns.h"
#include "store/exporter/patent_rows.h"

namespace {

namespace pdm = patent_document_model;

constexpr int kUsageError = 2;

int usage() {
  std::cerr << "usage: patent-doc read FILE\n"
               "       patent-doc columns FILE\n"
               "       patent-doc row DIR PUBLICATION_NUMBER...\n";
  return kUsageError;
}

// The document of FILE, or nothing after the error was printed.
std::optional<pdm::PatentDocument> read_document(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "patent-doc: cannot open " << path << "\n";
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::cerr << "patent-doc: cannot read " << path << "\n";
    return std::nullopt;
  }
  auto result = pdm::parse_patent_document(text);
  if (!result.ok()) {
    std::cout << result.error().to_string() << "\n";
    return std::nullopt;
  }
  return std::move(result).value();
}

int read_command(const char* path) {
  if (!read_document(path)) return 1;
  std::cout << "ok\n";
  return 0;
}

int columns_command(const char* path) {
  auto document = read_document(path);
  if (!document) return 1;
  for (const auto& cell : pdm::columns::column_cells(*document, pdm::columns::PATENT_COLUMNS)) {
    std::cout << cell.name << '\t' << cell.text << '\n';
  }
  return 0;
}

int row_command(const char* folder, std::vector<std::string> numbers) {
  // Warnings (and nothing chattier) go to standard output before the rows.
  base::log::LogConfig config;
  config.default_level = base::log::Level::kInfo;
  (void)base::log::init(config);
  auto rows = store::exporter::patent_rows(numbers, folder, store::exporter::export_column_names());
  // Rows are printed once all are built, so that warnings come before them.
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) std::cout << (i ? "\t" : "") << row[i];
    std::cout << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string_view command = argv[1];
  if (command == "read" && argc == 3) return read_command(argv[2]);
  if (command == "columns" && argc == 3) return columns_command(argv[2]);
  if (command == "row" && argc >= 4) return row_command(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  return usage();
}
