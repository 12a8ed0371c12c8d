// What the raw bytes are before anything is loaded: where the "%PDF-" header
// starts (it may follow junk) and, without one, what the file looks like, so
// the user hears "file appears to be HTML" rather than a parser's complaint.
// Both only read the bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace folioscan::intake {

// Header candidates start within this many bytes of the input's start.
inline constexpr std::size_t kHeaderSearchOffsets = 1024;
// Candidates are graded on the bytes of this window only.
inline constexpr std::size_t kHeaderWindow = 1033;
// Bytes looked at by the plain-text test.
inline constexpr std::size_t kTextSniffBytes = 512;

std::optional<std::size_t> find_pdf_header(std::string_view bytes);

// Nothing when the bytes have a header; otherwise the message of what they
// look like ("file appears to be HTML", ..., "file is not a PDF").
std::optional<std::string_view> sniff_input_kind(std::string_view bytes);

}  // namespace folioscan::intake
