// The content lexer: decompressed content bytes of a page or form to an ordered
// list of operations.
//
// Two passes over the bytes. A counting walk first refuses a stream with more
// operators than the caller allows, without allocating anything; only then does
// the tokenizer build operations. The tokenizer treats a comment as white space
// where it stands (so "%" inside strings, dictionaries and inline image data is
// never mistaken for one), reads an inline image (BI ... ID data EI) as the one
// operation "BI" whose operand is the image dictionary, and bounds what one
// operation may hold: its operand count, the nesting of its arrays and
// dictionaries, and the elements kept in any one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/extractor/content_object.h"

namespace folioscan::extractor {

// Operands kept for one operator; older ones are dropped past this (an operator
// reads at most a few, and only junk piles up this high).
inline constexpr std::size_t kMaxOperands = 4096;
// Nesting of arrays and dictionaries inside one operand; deeper levels are read
// and thrown away.
inline constexpr std::size_t kMaxOperandNesting = 32;
// Elements kept in one array or dictionary (a long TJ array holds a few
// thousand); the rest are read and dropped.
inline constexpr std::size_t kMaxContainerItems = 65536;
// Values held at once for one operator, nested ones included, so that a stream
// of wide arrays cannot turn a capped byte count into gigabytes of objects.
inline constexpr std::size_t kMaxPendingValues = std::size_t{1} << 20;

struct ContentOperation {
  std::string op;  // the operator keyword as written
  std::vector<ContentObject> operands;
};

enum class ContentDecodeStatus : std::uint8_t { Decoded, TooManyOperations, Failed };

struct ContentDecodeResult {
  ContentDecodeStatus status = ContentDecodeStatus::Decoded;
  std::vector<ContentOperation> operations;  // Decoded only
  std::string message;                       // Failed only
};

namespace content_decode {

// The counting walk alone: the number of operators, stopping once the count
// passes `stop_after` (so the result is at most stop_after + 1).
std::uint64_t count_operations(std::string_view bytes, std::uint64_t stop_after);

// Refuses more than `max_operations` operators (TooManyOperations); otherwise
// tokenizes the whole content. Never fails in another way.
ContentDecodeResult decode_operations(std::string_view bytes, std::uint64_t max_operations);

// The two scanning steps of the counting walk; each returns the position after
// the token (a number; an inline image given the position just after "BI").
std::size_t skip_number(std::string_view bytes, std::size_t pos);
std::size_t skip_inline_image(std::string_view bytes, std::size_t pos);

}  // namespace content_decode
}  // namespace folioscan::extractor
