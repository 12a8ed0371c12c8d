// Bounds on the work an archive from outside can ask of an import. The archive's own
// bytes are held whole; what it inflates to is streamed, so the unpacked bound caps
// time and the line bound caps what one row holds in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace store::bundle {

// More entries than any research database has attachments and tables.
inline constexpr int64_t kMaxArchiveEntries = 200'000;
// The bytes of all entries once inflated, counted as they are read (a declared size
// may lie), and the largest archive file a pick reads.
inline constexpr uint64_t kMaxUnpackedBytes = uint64_t{2} << 30;
inline constexpr uint64_t kMaxArchiveBytes = uint64_t{2} << 30;
// Past its first MiB an entry may inflate to at most this many times its compressed
// size: store documents deflate by tens, a bomb by about a thousand.
inline constexpr uint64_t kMaxInflateRatio = 400;
inline constexpr uint64_t kRatioFreeBytes = uint64_t{1} << 20;
// Nesting of one table line or the manifest; a deeper line is dropped like a
// non-object.
inline constexpr int kMaxJsonNesting = 128;
// One line of a table file is one row, read whole and parsed: far beyond any document
// a research database keeps, and a bound on the memory one row may take (its JSON
// tree is several times its text).
inline constexpr uint64_t kMaxTableLineBytes = uint64_t{64} << 20;
// The manifest is a few hundred bytes; it is the one entry held whole while reading.
inline constexpr uint64_t kMaxManifestBytes = uint64_t{1} << 20;

inline constexpr std::string_view kTooLarge = "research file is too large to import";
inline constexpr std::string_view kNotResearchFile = "not a Vantrelo research file";

}  // namespace store::bundle
