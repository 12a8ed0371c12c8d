// Page font tables and their per-document cache.
#include "folioscan/extractor/page_font_tables.h"

#include <algorithm>

namespace folioscan::extractor {

// Builds the tables and metrics for one set of page fonts and shares them between pages through
// PageFontTableCache. The cache turns the font map into a key of names and object ids, looks for
// an equal key, and builds on a miss.
std::shared_ptr<const PageFontTables> build_page_font_tables(const pdf::FontMap& fonts,
                                                             const fonts::tounicode::DocumentCharMaps& maps,
                                                             fonts::FontProgramCache& programs) {
  auto t = std::make_shared<PageFontTables>();
  t->tables = fonts::build_font_tables(fonts, maps, programs);
  t->metrics = fonts::load_font_metrics(fonts, programs);
  return t;
}

std::shared_ptr<const PageFontTables> PageFontTableCache::tables(const pdf::FontMap& fonts,
                                                                 const fonts::tounicode::DocumentCharMaps& maps,
                                                                 fonts::FontProgramCache& programs) {
  Key key;
  key.reserve(fonts.size());
  for (const auto& [name, font] : fonts) {
    auto id = font.object_id();
    if (!id) return build_page_font_tables(fonts, maps, programs);
    key.emplace_back(name, *id);
  }
  auto hit = std::find_if(sets_.begin(), sets_.end(), [&](const auto& s) { return s.first == key; });
  if (hit != sets_.end()) return hit->second;
  auto built = build_page_font_tables(fonts, maps, programs);
  // Evicting before the append holds the cache at 32 sets. A hit does not move its entry, so age
  // counts from insertion, and a caller still holding an evicted set keeps it alive through its
  // shared_ptr.
  if (sets_.size() >= kMaxCachedFontSets) sets_.erase(sets_.begin());
  sets_.emplace_back(std::move(key), built);
  return built;
}

}  // namespace folioscan::extractor
