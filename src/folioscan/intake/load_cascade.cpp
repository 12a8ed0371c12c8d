// The load cascade: every attempt, repair candidate and retry in the order
// the user's file most likely needs them; failures are values throughout.
#include "folioscan/intake/load_cascade.h"

#include <algorithm>

#include "base/text/ascii.h"
#include "folioscan/extractor/extraction_log.h"
#include "folioscan/intake/byte_scan.h"
#include "folioscan/intake/form_bbox_repair.h"
#include "folioscan/intake/overlong_numerals.h"
#include "folioscan/intake/sniff.h"
#include "folioscan/intake/structure_tree.h"
#include "folioscan/intake/xref_offsets.h"
#include "folioscan/intake/xref_repair.h"
#include "folioscan/intake/xref_stream_pointer.h"

namespace folioscan::intake {
namespace {

spdlog::logger& log() {
  static auto l = extractor::log::make("folioscan");
  return *l;
}

base::Result<pdf::Document, Error> load_once(std::string_view bytes, std::optional<std::string> password,
                                                     bool recovery) {
  pdf::LoadOptions options;
  options.password = std::move(password);
  options.recovery = recovery;
  // Each attempt hands the reader its own copy of the bytes, so `bytes` is unchanged for the next
  // attempt.
  return pdf::Document::open_bytes(std::string(bytes), options);
}

bool ws(char c) { return is_pdf_whitespace(static_cast<unsigned char>(c)); }

// "xref", white space, digits, white space, digits, then the end or white space.
bool is_table_start(std::string_view bytes, std::size_t at) {
  const std::size_t n = bytes.size();
  // The byte before must be white space, which keeps the "xref" inside "startxref" from passing as
  // a table.
  if (at > 0 && !ws(bytes[at - 1])) return false;
  std::size_t i = at + 4;
  if (i < n && !ws(bytes[i])) return false;
  while (i < n && ws(bytes[i])) ++i;
  const std::size_t first = i;
  while (i < n && base::text::is_ascii_digit(bytes[i])) ++i;
  if (i == first || i >= n) return false;
  const std::size_t gap = i;
  while (i < n && ws(bytes[i])) ++i;
  if (i == gap || i >= n) return false;
  const std::size_t second = i;
  while (i < n && base::text::is_ascii_digit(bytes[i])) ++i;
  if (i == second) return false;
  // "xref\n0 6\n" passes; "xref 0 6x" does not, because the second number has to end cleanly.
  return i == n || ws(bytes[i]);
}

}  // namespace

base::Result<pdf::Document, Error> load_document_with_empty_password(std::string_view bytes, bool recovery) {
  return load_once(bytes, std::string(), recovery);
}

// Tries without a password first. An encryption error, or a document that opened but has an
// /Encrypt entry, leads to a second full load with the empty password, whose outcome replaces the
// first. Other errors are returned unchanged.
base::Result<pdf::Document, Error> load_document(std::string_view bytes, bool recovery) {
  auto first = load_once(bytes, std::nullopt, recovery);
  if (!first.ok()) {
    if (is_encryption_error(first.error())) return load_document_with_empty_password(bytes, recovery);
    return first;
  }
  if (first.value().has_encrypt()) return load_document_with_empty_password(bytes, recovery);
  return first;
}

// The order of the calls is the order in which the candidates are tried. Comparison is byte for
// byte, so a repair that changed nothing costs no further load.
void push_repair_candidate(std::vector<std::string>& list, std::optional<std::string> candidate,
                           std::string_view loading) {
  if (!candidate || list.size() >= kMaxRepairCandidates || *candidate == loading) return;
  if (std::find(list.begin(), list.end(), *candidate) != list.end()) return;
  list.push_back(std::move(*candidate));
}

std::optional<std::string> complete_end_marker(std::string_view bytes) {
  // The min keeps the start of the tail from wrapping below zero when the file is shorter than the
  // search range.
  const std::string_view tail = bytes.substr(bytes.size() - std::min(bytes.size(), kEofSearchBytes));
  if (tail.find("%%EOF") != std::string_view::npos) return std::nullopt;
  std::string_view kept = bytes;
  while (!kept.empty() && ws(kept.back())) kept.remove_suffix(1);
  if (kept.size() < 4 || kept.substr(kept.size() - 4) != "%%EO") return std::nullopt;
  std::string out(kept);
  out += "F\n";
  return out;
}

std::optional<std::string> append_xref_pointer(std::string_view bytes) {
  // With fewer than four bytes the unsigned start position of the loop below would wrap.
  if (bytes.size() < 4) return std::nullopt;
  // Walks backwards, so the last table that passes is the one named. The exit test for position 0
  // sits at the end of the body because an unsigned index cannot go below zero.
  for (std::size_t at = bytes.size() - 4;; --at) {
    if (bytes.compare(at, 4, "xref") == 0 && is_table_start(bytes, at)) {
      std::string out(bytes);
      if (out.back() != '\n') out.push_back('\n');
      // Text is only added at the end, so `at` names the same byte in the copy as in `bytes`.
      out += "\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
      return out;
    }
    if (at == 0) return std::nullopt;
  }
}

// Runs both numeral repairs: the first patches a copy of the file's bytes and reloads it, the
// second edits the chosen document in place. `bytes` must be what `doc` was loaded from, since the
// first repair finds objects by the document's offsets.
std::pair<pdf::Document, std::size_t> apply_overlong_numeral_repairs(pdf::Document doc, std::string_view bytes) {
  std::size_t count = 0;
  if (auto copy = intake::overlong_numerals::saturate_overlong_bbox_numerals(bytes, doc)) {
    auto reloaded = load_document(copy->bytes);
    // The patched copy has to load strictly more objects than the document at hand. Otherwise the
    // document stays as it was and the saturated numerals are not counted.
    if (reloaded.ok() && reloaded.value().object_count() > doc.object_count()) {
      log().debug("loaded PDF after saturating {} /BBox numeral(s) no parser holds", copy->count);
      doc = std::move(reloaded.value());
      count = copy->count;
    }
  }
  const std::size_t recovered = intake::overlong_numerals::recover_bbox_from_object_streams(doc);
  if (recovered > 0)
    log().debug("recovered /BBox array(s) from object streams after saturating {} numeral(s) no parser holds",
                recovered);
  return {std::move(doc), count + recovered};
}

base::Result<LoadedDocument, Error> finish_load(pdf::Document doc, std::size_t numeral_count) {
  const auto pages = doc.pages();
  // A page tree that cannot be read and one that lists nothing both count as zero pages, so the
  // caller can move on to its next attempt.
  const std::size_t page_count = pages.ok() ? pages.value().size() : 0;
  if (page_count == 0) return base::Err(Error{ErrorKind::Parse, "document has no readable pages"});
  // Counting the loaded objects reads every object of the file: only for
  // someone who reads the debug log.
  if (log().should_log(spdlog::level::debug)) {
    const std::uint64_t slots = doc.xref_size();
    const std::uint64_t objects = doc.object_count();
    // The subtraction is unsigned, so it is guarded for a document holding more objects than
    // slots.
    const std::uint64_t missing = slots > objects ? slots - objects : 0;
    // Free entries are the usual cause, so this is no news for someone
    // converting a file; it helps only when a page later misses objects.
    if (missing >= kMissingSlotWarning && missing * kMissingSlotShare > slots)
      log().debug(
          "loaded {} of {} xref object slots; the rest are free xref entries or object streams skipped over the "
          "{}-byte decompression bound, and will resolve as not-found",
          objects, slots, pdf::kObjectStreamBound);
  }
  // Runs after the numeral repairs because saturation can itself flatten a box: two overlong x
  // values of the same sign both become 1000000, leaving zero width.
  const std::size_t widened = intake::form_bbox_repair::widen_zero_area_form_bboxes(doc);
  return LoadedDocument{std::move(doc), static_cast<std::uint32_t>(std::min<std::size_t>(page_count, UINT32_MAX)),
                        widened, numeral_count};
}

base::Result<LoadedDocument, Error> load_pdf_bytes(std::string_view input) {
  if (const auto message = sniff_input_kind(input)) return base::Err(Error{ErrorKind::NotPdf, std::string(*message)});
  std::string_view bytes = input;
  if (const auto header = find_pdf_header(bytes); header && *header > 0) {
    log().debug("dropping {} leading bytes before the %PDF- header", *header);
    // From here on position 0 is the header, and the offsets checked or written below count from
    // it.
    bytes.remove_prefix(*header);
  }
  // `patched` has to live until the function returns, because `bytes` may view its contents.
  const auto patched = intake::structure_tree::fix_bare_struct_names(bytes);
  bytes = intake::structure_tree::bytes_of(patched);

  // A load that gives no pages (a damaged page tree, a cross-reference table
  // that misses the page objects) is no answer yet: the repaired copies and
  // the reader's recovery may still find them.
  std::optional<Error> no_pages;
  // Takes a loaded document through the offset check, the numeral repairs and the page check. An
  // empty result means no pages, and the cascade goes on. `from` must be the exact bytes behind
  // `doc`, since both the rebuild and the numeral repair read them again.
  auto finish = [&](pdf::Document doc, std::string_view from) -> std::optional<LoadedDocument> {
    // Offsets that miss their objects: the reader rebuilds the table by
    // scanning the file and keeps what the scan finds.
    if (!xref_offsets_hold(doc)) {
      // When the rebuild fails, the document with the doubtful offsets is kept and still gets its
      // chance in the steps below.
      if (auto rebuilt = load_document(from, /*recovery=*/true); rebuilt.ok()) {
        log().debug("cross-reference offsets miss their objects; the table is rebuilt by scanning the file");
        doc = std::move(rebuilt.value());
      }
    }
    auto [repaired, count] = apply_overlong_numeral_repairs(std::move(doc), from);
    auto done = finish_load(std::move(repaired), count);
    if (done.ok()) return std::move(done.value());
    // Only the first such error is kept; later attempts that also lack pages do not overwrite it.
    if (!no_pages) no_pages = done.error();
    return std::nullopt;
  };

  auto first = load_document(bytes);
  if (first.ok()) {
    if (auto done = finish(std::move(first.value()), bytes)) return std::move(*done);
  }
  // Empty exactly when the first load succeeded but had no pages. In that case `finish` has
  // already set `no_pages`, which the last return relies on.
  const std::optional<Error> first_error =
      first.ok() ? std::nullopt : std::optional<Error>(first.error());
  // Every candidate is made from the same `bytes`, not from the one before, so the repairs are
  // tried one at a time and never combined.
  std::vector<std::string> candidates;
  push_repair_candidate(candidates, complete_end_marker(bytes), bytes);
  push_repair_candidate(candidates, append_xref_pointer(bytes), bytes);
  push_repair_candidate(candidates, append_xref_stream_pointer(bytes), bytes);
  push_repair_candidate(candidates, intake::xref_repair::repair_xref(bytes), bytes);
  for (const auto& candidate : candidates) {
    auto loaded = load_document(candidate);
    if (loaded.ok()) {
      if (auto done = finish(std::move(loaded.value()), candidate)) {
        log().debug("loaded PDF after repairing malformed container bytes");
        return std::move(*done);
      }
      continue;
    }
    // load_document has already tried the empty password by now, so an encryption error ends the
    // cascade without the remaining candidates or the recovery.
    if (is_encryption_error(loaded.error())) return base::Err(load_error(loaded.error()));
  }
  // Last resort: the reader's own reconstruction of the cross-reference data.
  auto recovered = load_document(bytes, /*recovery=*/true);
  if (recovered.ok()) {
    if (auto done = finish(std::move(recovered.value()), bytes)) return std::move(*done);
  }
  // The error of the untouched bytes is reported in preference to those of the repaired copies or
  // the recovery.
  if (first_error) return base::Err(load_error(*first_error));
  return base::Err(std::move(*no_pages));
}

}  // namespace folioscan::intake
