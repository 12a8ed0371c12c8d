// Typed column reads with storage-class checks.
#include "store/sqlite/row.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <string_view>

#include "base/text/utf8.h"

namespace store::sqlite {
namespace {

// Reads typed values from the current row of a statement. Each getter checks the column's storage
// class before fetching, because SQLite would otherwise convert silently, for example an integer
// to text; a mismatch becomes an error built by type_error. The optional variants test for NULL
// first and hand other values to the plain getter, so a wrong type still fails there.
const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

}  // namespace

int Row::column_count() const { return sqlite3_column_count(stmt_); }

bool Row::is_null(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

StoreError Row::type_error(int index) const {
  // SQLite returns a null name when it runs out of memory, hence the empty fallback below.
  const char* name = sqlite3_column_name(stmt_, index);
  return StoreError::sqlite(fmt::format("Invalid column type {} at index: {}, name: {}",
                                        storage_class_name(sqlite3_column_type(stmt_, index)),
                                        index, name ? name : ""));
}

Result<std::string> Row::text(int index) const {
  if (sqlite3_column_type(stmt_, index) != SQLITE_TEXT) return base::Err(type_error(index));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // The length is asked for after the text pointer, so it counts the bytes of that UTF-8 form;
  // using it instead of a terminator keeps embedded NUL bytes.
  std::string value(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
  if (!base::text::is_valid_utf8(value)) {
    return base::Err(StoreError::sqlite(fmt::format("Invalid UTF-8 text at index: {}", index)));
  }
  return value;
}

Result<std::optional<std::string>> Row::optional_text(int index) const {
  if (is_null(index)) return std::optional<std::string>();
  TRY_ASSIGN(std::string value, text(index));
  return std::optional<std::string>(std::move(value));
}

Result<int64_t> Row::int64(int index) const {
  // No rounding or parsing takes place: a Real 1.0 or a Text "1" is an error.
  if (sqlite3_column_type(stmt_, index) != SQLITE_INTEGER) return base::Err(type_error(index));
  return static_cast<int64_t>(sqlite3_column_int64(stmt_, index));
}

Result<std::optional<int64_t>> Row::optional_int64(int index) const {
  if (is_null(index)) return std::optional<int64_t>();
  TRY_ASSIGN(int64_t value, int64(index));
  return std::optional<int64_t>(value);
}

Result<bool> Row::boolean(int index) const {
  TRY_ASSIGN(int64_t value, int64(index));
  // Any nonzero integer reads as true, so 2 does as well; NULL fails in int64.
  return value != 0;
}

Result<double> Row::real(int index) const {
  int type = sqlite3_column_type(stmt_, index);
  // Integers are accepted and widened, so a stored 3 reads as 3.0.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return base::Err(type_error(index));
  return sqlite3_column_double(stmt_, index);
}

Result<std::vector<uint8_t>> Row::blob(int index) const {
  if (sqlite3_column_type(stmt_, index) != SQLITE_BLOB) return base::Err(type_error(index));
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, index));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
  // SQLite gives a null pointer for a zero-length blob, which becomes an empty vector; in
  // optional_blob that stays distinct from NULL, which gives no value.
  return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

Result<std::optional<std::vector<uint8_t>>> Row::optional_blob(int index) const {
  if (is_null(index)) return std::optional<std::vector<uint8_t>>();
  TRY_ASSIGN(std::vector<uint8_t> value, blob(index));
  return std::optional<std::vector<uint8_t>>(std::move(value));
}

}  // namespace store::sqlite
