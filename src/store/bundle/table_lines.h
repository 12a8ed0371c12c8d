// The lines of a table file, taken from its inflated bytes as they arrive: split at
// line feeds with one carriage return before each removed, empty lines skipped, and
// invalid UTF-8 replaced by U+FFFD. Only the line being cut is held.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"

namespace store::bundle {

using Json = nlohmann::ordered_json;

// Answers false to stop.
using LineVisitor = std::function<Result<bool>(std::string_view line)>;

class LineSplitter {
 public:
  // A line longer than max_line_bytes fails with "research file is too large to import".
  LineSplitter(uint64_t max_line_bytes, LineVisitor visit);
  // False once the visitor has asked to stop.
  Result<bool> feed(std::span<const uint8_t> chunk);
  // The last line when the text does not end in a line feed.
  Result<bool> finish();

 private:
  Result<bool> emit(std::string_view line);
  uint64_t max_line_bytes_;
  LineVisitor visit_;
  std::string partial_;
};

// One JSON object read from a line, within the nesting bound; none for anything else.
std::optional<Json> parse_table_line(std::string_view line);

// The rows of a whole table file; object lines only.
Json parse_table_lines(std::string_view text);

}  // namespace store::bundle
