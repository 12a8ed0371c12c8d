// The extraction driver: every page of a document in page order through the
// interpreter, each page's items clipped to its page box and joined by its
// link items, then the document's form-field items; one record for the whole
// document. The page step is open on its own, for a caller that holds one
// page at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "folioscan/common/error.h"
#include "folioscan/common/table_record.h"
#include "folioscan/extractor/content_stream.h"
#include "folioscan/extractor/page_box.h"
#include "folioscan/extractor/page_font_tables.h"
#include "folioscan/fonts/font_char_maps.h"
#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/fonts/program_bytes.h"
#include "folioscan/pdf/document.h"

namespace folioscan::extractor {

using GlyphRecordTotals = std::map<std::string, std::array<std::uint32_t, 3>>;

struct DocumentExtraction {
  std::vector<common::TextItem> items;
  std::vector<common::PageRect> rects;
  std::vector<common::PageLine> lines;
  std::map<std::uint32_t, float> word_gap_ratios;
  std::set<std::uint32_t> gid_encoded_pages;
  std::map<std::uint32_t, common::PageRotation> page_rotations;
  GlyphRecordTotals glyph_record_totals;  // only with `collect_glyph_records`
};

using RectTableDetector =
    std::function<std::vector<common::DetectedTable>(const std::vector<common::TextItem>&, const std::vector<common::PageRect>&, std::uint32_t)>;
using LineTableDetector =
    std::function<std::vector<common::DetectedTable>(const std::vector<common::TextItem>&, const std::vector<common::PageLine>&, std::uint32_t)>;

// The table detectors the driver asks whether underlined items are table
// rules; until the table stage exists they find nothing.
struct TableDetectors {
  RectTableDetector rects = [](const auto&, const auto&, std::uint32_t) { return std::vector<common::DetectedTable>{}; };
  LineTableDetector lines = [](const auto&, const auto&, std::uint32_t) { return std::vector<common::DetectedTable>{}; };
};

// Called after each page with its number and whether it was extracted.
using PageProgress = std::function<void(std::uint32_t page, bool extracted)>;

struct DriverOptions {
  ExtractionOptions extraction;
  std::optional<std::set<std::uint32_t>> requested_pages;  // others are context only
  TableDetectors detectors;
  // The decoded font programs the character-map scan kept, if it kept them.
  folioscan::fonts::ProgramBytes* program_bytes = nullptr;
  // The item list is made with room for this many items per item, for a
  // caller that appends to it (room never written costs no memory).
  std::size_t item_room = 1;
};

// One page's share of the document record.
struct ExtractedPage {
  ContentExtraction content;             // items clipped and joined by the link items
  std::optional<float> word_gap_ratio;   // only above the default factor
  std::optional<PageBox> box;            // the page's box, turned as its items are
};

// The driver's page step, with the caches and the form byte count that a
// document's pages share. Extracting a page again with the form byte count
// it started from gives the same page.
class PageExtractor {
 public:
  // `doc`, `maps` and `options` must outlive the extractor.
  PageExtractor(const pdf::Document& doc, const fonts::tounicode::DocumentCharMaps& maps, const DriverOptions& options);
  base::Result<ExtractedPage, Error> extract(const pdf::Page& page);
  // Decompressed form bytes counted so far across the document's pages.
  std::uint64_t form_bytes() const { return form_bytes_; }
  void set_form_bytes(std::uint64_t bytes) { form_bytes_ = bytes; }

 private:
  const pdf::Document& doc_;
  const fonts::tounicode::DocumentCharMaps& maps_;
  const DriverOptions& options_;
  std::uint64_t form_bytes_ = 0;
  // One for the whole document: pages mostly share their fonts' programs.
  fonts::FontProgramCache programs_;
  PageFontTableCache font_tables_;
};

// Fails with the error of a requested page (or of any page when none were
// requested) whose content cannot be lexed.
base::Result<DocumentExtraction, Error> extract_page_text(const pdf::Document& doc,
                                                                const fonts::tounicode::DocumentCharMaps& maps,
                                                                const DriverOptions& options);

// Removes a page's items lying outside its box when the evidence is strong
// (at least ten of them, mostly words, none continuing an inside line);
// true when it removed any.
bool clip_items_to_page_box(std::vector<common::TextItem>& items, float x0, float y0, float x1, float y1);

// Adds each record's counters to its name's totals; sums stop at the largest
// u32 instead of wrapping.
void add_glyph_record_totals(GlyphRecordTotals& totals, const std::vector<GlyphRecord>& records);

}  // namespace folioscan::extractor
