// Reading of a command body or tool-server request body as one JSON value, with the
// nesting bounded before the parser runs. Everything downstream of such a value (argument
// readers, copies, the store's writers) walks it recursively, so a body nested thousands of
// levels deep would otherwise exhaust the stack long after it was accepted.
//
// A command's bytes arrive as a list of numbers, one per byte: as a tree of JSON numbers
// that would take tens of bytes per byte. So a long list of integers 0 to 255 that is a
// member of the outermost object (one named argument) is kept as one binary value of the
// bytes themselves; argument readers take it for the list it stands for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace base::json {

// Arrays and objects may nest this deep; the outermost value is level one. The same
// budget as the pull reader's: 127 levels are read, the 128th is refused.
inline constexpr std::size_t kMaxNestedLevels = 127;

// Bracket depth outside strings never goes past kMaxNestedLevels. The scan does not
// validate; it only has to be right for texts the parser would accept, and it stops at
// the first level too deep.
bool within_nesting_limit(std::string_view text);

// A list shorter than this stays a list: its tree costs little, and the readers of short
// lists of small numbers (page numbers, say) never meet the binary form.
inline constexpr std::size_t kMinByteListLength = 4096;

// One JSON value, whitespace around it only, with byte lists as above. The error names
// the fault in one line: the nesting limit, or the parser's own text.
Result<nlohmann::ordered_json, std::string> parse_command_body(std::string_view text);

// The same reading without byte lists: for stored documents, whose every member must
// read back as written.
Result<nlohmann::ordered_json, std::string> parse_bounded_json(std::string_view text);

// The list a byte-list value stands for; any other value as it is.
nlohmann::ordered_json plain_json(const nlohmann::ordered_json& value);

// The error text of a body nested past kMaxNestedLevels.
inline constexpr std::string_view kNestingLimitText = "the JSON nesting limit of 128 levels was exceeded";

}  // namespace base::json
