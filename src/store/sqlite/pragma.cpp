// Pragma updates and single-statement execution.
#include "store/sqlite/pragma.h"

#include <fmt/format.h>

namespace store::sqlite {
namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

Result<void> run_pragma(Connection& connection, std::string_view name, std::string_view literal) {
  TRY_ASSIGN(std::string text, pragma_text(name, literal));
  return connection.execute_batch(text);
}

}  // namespace

bool is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Where char is signed, bytes beyond ASCII would be negative and fail the 0x80 comparison
    // without this cast.
    auto c = static_cast<unsigned char>(name[i]);
    // "_a1" passes; "1a" fails on its first character, and "a.b" or "a b" on the second.
    bool ok = is_ascii_letter(c) || c == '_' || c >= 0x80 || (i > 0 && ((c >= '0' && c <= '9') || c == '$'));
    if (!ok) return false;
  }
  return true;
}

Result<std::string> pragma_text(std::string_view name, std::string_view literal) {
  if (!is_plain_identifier(name)) {
    return base::Err(StoreError::sqlite(fmt::format("Invalid pragma \"{}\"", name)));
  }
  // The literal goes in as it stands, so a text value must already be quoted by the caller.
  return fmt::format("PRAGMA {}={}", name, literal);
}

Result<void> pragma_update_text(Connection& connection, std::string_view name, std::string_view value) {
  return run_pragma(connection, name, quote_sql_literal(value));
}

Result<void> pragma_update_bool(Connection& connection, std::string_view name, bool value) {
  return run_pragma(connection, name, value ? "1" : "0");
}

Result<void> pragma_update_int(Connection& connection, std::string_view name, int64_t value) {
  return run_pragma(connection, name, std::to_string(value));
}

Result<int64_t> execute_without_params(Connection& connection, std::string_view sql) {
  return execute_with_params(connection, sql, {});
}

Result<int64_t> execute_with_params(Connection& connection, std::string_view sql, std::span<const Param> values) {
  TRY_ASSIGN(Statement statement, connection.prepare_cached(sql));
  return statement.execute_values(values);
}

}  // namespace store::sqlite
