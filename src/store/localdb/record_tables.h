// The record tables of a research database: their SQL names, key columns, record kinds
// and the label a message names a record by. Defined once for the trash and the cells.
#pragma once

#include <optional>
#include <string_view>

namespace store::localdb {

struct RecordTable {
  std::string_view table;
  std::string_view key;
  std::string_view kind;
  std::string_view label;
};

inline constexpr RecordTable kRecordTables[] = {
    {"patents", "pub", "patent", "Patent"},
    {"papers", "id", "paper", "Paper"},
    {"standards", "id", "standard", "Standard"},
};

// By SQL name; none for any other table.
inline std::optional<RecordTable> record_table_named(std::string_view table) {
  for (const auto& t : kRecordTables)
    if (t.table == table) return t;
  return std::nullopt;
}

// By record kind; any other kind is a patent's.
inline RecordTable record_table_of_kind(std::string_view kind) {
  for (const auto& t : kRecordTables)
    if (t.kind == kind) return t;
  return kRecordTables[0];
}

}  // namespace store::localdb
