// The content lexer: decompressed content bytes of a page or form to an ordered
// list of operations.
//
// Two passes over the bytes. A counting walk first refuses a stream with more
// operators than the caller allows, without allocating anything; only then does
// the tokenizer build operations. The tokenizer treats a comment as white space
// where it stands (so "%" inside strings, dictionaries and inline image data is
// never mistaken for one), reads an inline image (BI ... ID data EI) as the one
// operation "BI" whose operand is the image dictionary, and bounds what one
// operation may hold (its operand count, the nesting of its arrays and dictionaries,
// the values held for it) and what the whole stream may hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/extractor/content_object.h"

namespace folioscan::extractor {

// Operands kept for one operator. The interpreter reads operands from the front (at most
// the 32 colour components of the widest colour space), the page classification from the
// back (at most 6), so the first and the last kKeptOperandsAtEachEnd are kept and the ones
// between dropped: no operator sees a difference, and only junk piles up this high.
inline constexpr std::size_t kKeptOperandsAtEachEnd = 32;
inline constexpr std::size_t kMaxOperands = 2 * kKeptOperandsAtEachEnd;
// Nesting of arrays and dictionaries inside one operand; deeper levels are read
// and thrown away.
inline constexpr std::size_t kMaxOperandNesting = 32;
// Values held at once for one operator, nested ones included (a long TJ array holds a
// few thousand), so that one wide array cannot take the whole stream's share.
inline constexpr std::size_t kMaxPendingValues = std::size_t{1} << 20;
// Values kept for the whole stream, over all its operations. A dense page holds a few
// hundred thousand; the bound keeps a small compressed stream of junk operands from
// becoming gigabytes of objects.
inline constexpr std::size_t kMaxStreamValues = std::size_t{1} << 21;

struct ContentOperation {
  std::string op;  // the operator keyword as written
  std::vector<ContentObject> operands;
};

enum class ContentDecodeStatus : std::uint8_t { Decoded, TooManyOperations, Failed };

struct ContentDecodeResult {
  ContentDecodeStatus status = ContentDecodeStatus::Decoded;
  std::vector<ContentOperation> operations;  // Decoded only
  std::string message;                       // Failed only
  // Values were dropped at kMaxPendingValues or kMaxStreamValues (not the operands
  // between the kept ends, which no operator reads): the caller says so once.
  bool values_dropped = false;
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
