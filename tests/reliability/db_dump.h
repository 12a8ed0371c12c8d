// Every row of every table of a SQLite database as text, table by table in rowid
// order: the whole stored state, for "nothing changed" checks.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/sqlite/connection.h"

namespace reliability {

using TableDump = std::map<std::string, std::vector<std::string>>;

// Lists the tables from the schema, reads the column names of each, and builds one SELECT per
// table that turns a row into a single line of text. Two dumps can then be compared with ==.
// Failures are reported through EXPECT and leave the dump partial, so a caller gets a map back in
// any case.
inline TableDump dump_tables(store::sqlite::Connection& db) {
  TableDump out;
  std::vector<std::string> tables;
  auto list = db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  EXPECT_TRUE(list.ok());
  if (!list.ok()) return out;
  auto listed = list->for_each({}, [&](const store::sqlite::Row& row) -> store::Result<void> {
    TRY_ASSIGN(std::string name, row.text(0));
    tables.push_back(std::move(name));
    return base::Ok();
  });
  EXPECT_TRUE(listed.ok());
  for (const auto& table : tables) {
    std::string columns;
    auto info = db.prepare("SELECT name FROM pragma_table_info(?1)");
    EXPECT_TRUE(info.ok());
    if (!info.ok()) continue;
    auto read = info->for_each({table}, [&](const store::sqlite::Row& row) -> store::Result<void> {
      TRY_ASSIGN(std::string column, row.text(0));
      // quote() keeps the integer 1 and the text '1' apart and gives blobs a text form, which
      // json_array needs. Columns id and doc become quote("id"), quote("doc").
      columns += (columns.empty() ? "quote(\"" : ", quote(\"") + column + "\")";
      return base::Ok();
    });
    EXPECT_TRUE(read.ok());
    auto rows = db.prepare("SELECT json_array(" + columns + ") FROM \"" + table + "\" ORDER BY rowid");
    EXPECT_TRUE(rows.ok()) << table;
    if (!rows.ok()) continue;
    // Creates the entry before any row is read, so an empty table still appears, with no lines.
    auto& lines = out[table];
    auto done = rows->for_each({}, [&](const store::sqlite::Row& row) -> store::Result<void> {
      TRY_ASSIGN(std::string line, row.text(0));
      lines.push_back(std::move(line));
      return base::Ok();
    });
    EXPECT_TRUE(done.ok()) << table;
  }
  return out;
}

}  // namespace reliability
