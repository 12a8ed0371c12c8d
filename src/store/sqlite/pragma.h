// Setting a pragma from a value, and running one statement for its changes.
//
// The pragma routines build "PRAGMA name=value" and run it as a batch; the name must be
// a plain identifier (it cannot be bound as a parameter, so it is checked instead) and
// the value is written as a literal: integers in decimal, booleans as 1 or 0, texts
// quoted with inner quotes doubled. Nothing runs unless the whole text could be built.
//
// The statement routines prepare through the connection's statement cache and refuse a
// parameter count that does not match before anything is stepped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/sqlite/connection.h"

namespace store::sqlite {

// "PRAGMA name=value" for each value kind; a name that is not a plain identifier fails
// with "Invalid pragma \"name\"" and runs nothing.
Result<void> pragma_update_text(Connection& connection, std::string_view name, std::string_view value);
Result<void> pragma_update_bool(Connection& connection, std::string_view name, bool value);
Result<void> pragma_update_int(Connection& connection, std::string_view name, int64_t value);

// The text each pragma routine runs, or the invalid-name error.
Result<std::string> pragma_text(std::string_view name, std::string_view literal);

// First character an ASCII letter, "_" or any byte beyond ASCII; later ones may also be
// ASCII digits or "$".
bool is_plain_identifier(std::string_view name);

// The number of rows changed; a statement with parameters, or one that answers a row,
// fails.
Result<int64_t> execute_without_params(Connection& connection, std::string_view sql);
// Binds the values to ?1, ?2, ... in order; a list shorter or longer than the
// statement's parameter count fails before stepping.
Result<int64_t> execute_with_params(Connection& connection, std::string_view sql, std::span<const Param> values);

}  // namespace store::sqlite
