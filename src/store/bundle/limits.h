// Bounds on the work an archive from outside can ask of an import, taken from the
// archive itself where it can be trusted: a Stored entry is exactly its bytes in the
// archive, and a compressed entry is inflated as a stream that may never pass the
// size it declares. Whatever an archive inflates to is streamed, so the line bound
// caps what one row holds in memory, and the declared sizes cap the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace store::bundle {

// More entries than any research database has attachments and tables.
inline constexpr int64_t kMaxArchiveEntries = 200'000;
// The default bound on what all entries together declare to unpack to; the store's
// import sets it to the free space where the new database is written.
inline constexpr uint64_t kUnboundedUnpackedBytes = std::numeric_limits<uint64_t>::max();
// Past its first MiB an entry may inflate to at most this many times its compressed
// size. The export stores its attachments and deflates its tables, whose JSON lines
// of distinct ids shrink by well under a hundred; a bomb inflates by about a thousand
// (deflate's own limit) and far more with bzip2 or LZMA, so it is refused in its
// first MiB past the bound, before anything of it is kept.
inline constexpr uint64_t kMaxInflateRatio = 400;
inline constexpr uint64_t kRatioFreeBytes = uint64_t{1} << 20;
// Nesting of one table line or the manifest; a deeper line is dropped like a
// non-object.
inline constexpr int kMaxJsonNesting = 128;
// The largest text or blob the store keeps in one column: SQLite's default length
// limit, which the store leaves as it is. An attachment past it could not be stored.
inline constexpr uint64_t kMaxStoredValueBytes = 1'000'000'000;
// One line of a table file is one row, read whole and parsed: its document is one
// stored value, with the row's other members beside it. Every row the store can hold
// fits; the bound is what one row may take in memory (its text, its JSON tree and the
// text written back, each about its size for the large values rows really hold).
inline constexpr uint64_t kMaxTableLineBytes = kMaxStoredValueBytes + (uint64_t{1} << 20);
// The program's own long lines are notes holding base64 data, which deflates to about
// three quarters of its size. A line past this length is read only from an entry that
// shrinks by less than kMaxLongLineRatio as a whole: a line that long in a far more
// compressible entry is made to take memory, not a note.
inline constexpr uint64_t kMaxCompressibleLineBytes = uint64_t{16} << 20;
inline constexpr uint64_t kMaxLongLineRatio = 8;
// The manifest is a few hundred bytes; it is the one entry held whole while reading.
inline constexpr uint64_t kMaxManifestBytes = uint64_t{1} << 20;

inline constexpr std::string_view kTooLarge = "research file is too large to import";
inline constexpr std::string_view kImportCancelled = "the import was cancelled";
inline constexpr std::string_view kNotResearchFile = "not a Vantrelo research file";

}  // namespace store::bundle
