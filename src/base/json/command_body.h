// Reading of a command body or tool-server request body as one JSON value, with the
// nesting bounded before the parser runs. Everything downstream of such a value (argument
// readers, copies, the store's writers) walks it recursively, so a body nested thousands of
// levels deep would otherwise exhaust the stack long after it was accepted.
//
// A command's bytes arrive as a list of numbers, one per byte: as a tree of JSON numbers
// that would take tens of bytes per byte. So a long list of integers 0 to 255 that is a
// member of the outermost object (one named argument) is kept as one binary value of the
// bytes themselves; argument readers take it for the list it stands for. Read from a
// stream, a list that grows past kSpoolByteListLength goes on into an unnamed file as
// it is read, so that an archive of hundreds of megabytes never sits in memory as text,
// as numbers or as bytes; the value then only names that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/io/anonymous_file.h"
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

// The list a byte-list value stands for; any other value as it is. A spooled list's
// value (below) stands for its file, which plain_json cannot read: see SpooledList.
nlohmann::ordered_json plain_json(const nlohmann::ordered_json& value);

// Longer byte lists of a streamed body are spooled to a file.
inline constexpr std::size_t kSpoolByteListLength = std::size_t{1} << 20;

// A byte list written to a file while its body was read.
struct SpooledList {
  io::AnonymousFile file;
  std::uint64_t size = 0;
  // The list held an element that is not an integer 0 to 255 after the first `size`
  // bytes: that element (a nested list or object as an empty one), the rest skipped.
  // Such a list is no byte list, and too long to read back as values.
  std::optional<nlohmann::ordered_json> fault;
};

// The value that stands for the body's spooled list number `index`: a binary value of
// a subtype no other value has.
inline constexpr std::uint64_t kSpooledListSubtype = 0x56;
std::optional<std::size_t> spooled_list_index(const nlohmann::ordered_json& value);

struct CommandBody {
  nlohmann::ordered_json value;
  std::vector<std::shared_ptr<const SpooledList>> spooled;
};

// The next piece of a body into `buffer`: how many bytes, 0 at its end, or the reason
// it could not be read.
using BodyPieces = std::function<Result<std::size_t, std::string>(char* buffer, std::size_t capacity)>;

struct BodyReading {
  // A longer body is refused as soon as it passes this.
  std::uint64_t max_bytes = UINT64_MAX;
  // Where byte lists are spooled; none: they stay in memory.
  std::optional<std::filesystem::path> spool_dir;
  // Lists longer than this are spooled (never below kMinByteListLength).
  std::size_t spool_length = kSpoolByteListLength;
};

enum class BodyFault { Unreadable, TooLarge, NotJson, TooDeep };
struct BodyError {
  BodyFault fault;
  std::string text;  // the reader's, the parser's or the spool file's own words
};

// One JSON value read piece by piece as parse_command_body reads it whole, with the
// nesting bounded as it is read.
Result<CommandBody, BodyError> read_command_body(const BodyPieces& pieces, const BodyReading& reading);

// The error text of a body nested past kMaxNestedLevels.
inline constexpr std::string_view kNestingLimitText = "the JSON nesting limit of 128 levels was exceeded";

}  // namespace base::json
