// The rows of the patent export table, read from the documents in the store's
// patent folder ("{publication number}.json").
//
// Nothing fails: a number that is no file name, a missing file, a file that cannot
// be read and a document that does not parse each give the number followed by
// nulls. The last two are logged as warnings.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/exporter/row_cells.h"

namespace store::exporter {

inline constexpr std::string_view kLogTarget = "vantrelo_desktop_lib::store::exporter";

// Brings a damaged stored document again; true when a readable one is stored now.
using DocumentRefetch = std::function<bool(const std::string& publication_number)>;

// Hands each row to visit as soon as it is built, in the order of the numbers, so
// that a writer can take the cells apart without holding every row at once.
// A stored document that exists but cannot be read or parsed is damaged: `refetch`,
// when given, brings it again right there and the row is built from what it stored.
// The numbers still damaged after that are added to `damaged` when given.
void visit_patent_rows(std::span<const std::string> publication_numbers, const std::filesystem::path& patent_folder,
                       std::span<const std::string_view> column_names, const std::function<void(Row&&)>& visit,
                       std::vector<std::string>* damaged = nullptr, const DocumentRefetch& refetch = {});

// One row per publication number, in the given order, each document read and
// parsed once.
std::vector<Row> patent_rows(std::span<const std::string> publication_numbers,
                             const std::filesystem::path& patent_folder,
                             std::span<const std::string_view> column_names);

}  // namespace store::exporter
