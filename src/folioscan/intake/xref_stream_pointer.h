// A cross-reference pointer for a file whose `startxref` misses its
// cross-reference stream: bytes put in or taken out ahead of the stream
// after it was written (a line added near the top, line ends rewritten in
// transit) leave the pointer a few bytes off, and the reader then finds no
// cross-reference data at all. The repair appends a pointer to the last
// cross-reference stream in the file; objects that moved with it are found
// again by the reader's scan (xref_offsets.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folioscan::intake {

// The input followed by "startxref", the offset of its last cross-reference
// stream object and "%%EOF"; nothing when the file holds no such stream or
// its last `startxref` already points at it.
std::optional<std::string> append_xref_stream_pointer(std::string_view bytes);

}  // namespace folioscan::intake
