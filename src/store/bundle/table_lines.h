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
  // `text_bytes`, when known, bounds the whole text (an entry's declared size): a line
  // that grows long gets room for the rest of the text at once, never a doubled buffer
  // and the copy into it.
  LineSplitter(uint64_t max_line_bytes, LineVisitor visit, std::optional<uint64_t> text_bytes = std::nullopt);
  // False once the visitor has asked to stop.
  Result<bool> feed(std::span<const uint8_t> chunk);
  // The last line when the text does not end in a line feed.
  Result<bool> finish();
  // Called by the visitor once it is done with the line it was given (parsed it): a
  // line gathered across chunks is freed before the visitor goes on with what it made.
  void release_line();

 private:
  Result<bool> emit(std::string_view line);
  Result<bool> emit_gathered();
  void make_room(std::size_t more, uint64_t unread);
  uint64_t max_line_bytes_;
  LineVisitor visit_;
  std::optional<uint64_t> text_bytes_;
  uint64_t fed_ = 0;
  std::string partial_;
  std::string gathered_;  // the line being visited when it came from partial_
};

// One JSON object read from a line, within the nesting bound; none for anything else.
std::optional<Json> parse_table_line(std::string_view line);

// The rows of a whole table file; object lines only.
Json parse_table_lines(std::string_view text);

}  // namespace store::bundle
