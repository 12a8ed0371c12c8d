// The font tables and metrics a resource set's fonts give, and the document's
// cache of them.
//
// Pages of one document mostly name the same font objects, and building the
// tables is the costly part of a page's set-up (character-collection maps of
// CID fonts, code tables from embedded programs). The cache keeps the tables
// of the resource sets it has seen by the identity of their fonts, so a set
// repeated on many pages, or a form painted on every page, is built once. A
// set holding a font that is not an indirect object has no identity and is
// built each time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/fonts/font_char_maps.h"
#include "folioscan/fonts/font_metrics.h"
#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/fonts/shown_text.h"
#include "folioscan/pdf/document.h"

namespace folioscan::extractor {

// Distinct font sets kept; the oldest goes first past this.
inline constexpr std::size_t kMaxCachedFontSets = 32;

struct PageFontTables {
  fonts::FontTables tables;
  fonts::MetricsTable metrics;
};

std::shared_ptr<const PageFontTables> build_page_font_tables(const pdf::FontMap& fonts,
                                                             const fonts::tounicode::DocumentCharMaps& maps,
                                                             fonts::FontProgramCache& programs);

class PageFontTableCache {
 public:
  // The tables of `fonts`, built through `programs` when not yet cached; `maps`
  // must be the same for every call on one cache.
  std::shared_ptr<const PageFontTables> tables(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps,
                                               fonts::FontProgramCache& programs);

 private:
  using Key = std::vector<std::pair<std::string, pdf::ObjectId>>;
  std::vector<std::pair<Key, std::shared_ptr<const PageFontTables>>> sets_;  // oldest first
};

}  // namespace folioscan::extractor
