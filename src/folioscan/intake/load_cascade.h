// From untrusted bytes to a loaded document with at least one page: header
// search, structure-name repair, the load with an empty-password retry, and
// up to three repaired copies of the bytes when the first load fails or lists
// no pages.
//
// The reader's own recovery is off for every attempt, so each of our repair
// candidates is actually exercised; it is turned on only as the last resort
// after all of them failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "folioscan/intake/conversion_result.h"
#include "folioscan/pdf/document.h"

namespace folioscan::intake {

// The end marker, the two cross-reference pointers (to a table, to a stream)
// and the table repair.
inline constexpr std::size_t kMaxRepairCandidates = 4;
// "%%EOF" is looked for in this many trailing bytes.
inline constexpr std::size_t kEofSearchBytes = 1024;
// finish_load warns when more than one slot in this many is missing.
inline constexpr std::uint32_t kMissingSlotShare = 64;
inline constexpr std::uint32_t kMissingSlotWarning = 1001;

struct LoadedDocument {
  pdf::Document document;
  std::uint32_t page_count = 0;  // at least 1
  std::size_t widened_bbox_count = 0;
  std::size_t saturated_numeral_count = 0;
};

// Loads, retrying with the empty user password when the reader says the file
// is encrypted (or it loads but has an /Encrypt entry). `recovery` is the
// reader's own cross-reference reconstruction.
base::Result<pdf::Document, Error> load_document(std::string_view bytes, bool recovery = false);
base::Result<pdf::Document, Error> load_document_with_empty_password(std::string_view bytes,
                                                                             bool recovery = false);

// Adds `candidate` unless absent, equal to `loading` or to one already listed.
void push_repair_candidate(std::vector<std::string>& list, std::optional<std::string> candidate,
                           std::string_view loading);
// A file cut inside its end marker ("%%EO"): completed.
std::optional<std::string> complete_end_marker(std::string_view bytes);
// A file whose startxref is wrong: a new startxref naming the last
// well-formed "xref" table.
std::optional<std::string> append_xref_pointer(std::string_view bytes);

// The document to use after the overlong-numeral repairs, and how many
// numerals they replaced.
std::pair<pdf::Document, std::size_t> apply_overlong_numeral_repairs(pdf::Document doc, std::string_view bytes);
base::Result<LoadedDocument, Error> finish_load(pdf::Document doc, std::size_t numeral_count);

// Steps from the raw bytes to `finish_load`'s outcome (sniffing included).
base::Result<LoadedDocument, Error> load_pdf_bytes(std::string_view bytes);

}  // namespace folioscan::intake
