// Typed reads of the current row of a stepped statement.
//
// Each read checks the column's storage class: a text read accepts TEXT only (and checks
// it as UTF-8), an integer read INTEGER only, a blob read BLOB only; the optional forms
// also accept NULL. Anything else fails with
// "Invalid column type {class} at index: {i}, name: {column}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"

struct sqlite3_stmt;

namespace store::sqlite {

class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

  int column_count() const;
  bool is_null(int index) const;

  Result<std::string> text(int index) const;
  Result<std::optional<std::string>> optional_text(int index) const;
  Result<int64_t> int64(int index) const;
  Result<std::optional<int64_t>> optional_int64(int index) const;
  // INTEGER, non-zero is true.
  Result<bool> boolean(int index) const;
  // REAL, or INTEGER widened to double.
  Result<double> real(int index) const;
  Result<std::vector<uint8_t>> blob(int index) const;
  Result<std::optional<std::vector<uint8_t>>> optional_blob(int index) const;

 private:
  StoreError type_error(int index) const;
  sqlite3_stmt* stmt_;
};

}  // namespace store::sqlite
