// PageFontDecoder over the font services.
#include "folioscan/extractor/page_font_decoder.h"

#include <string>

namespace folioscan::extractor {

// Answers the interpreter's font questions from shared, read-only font tables, while the decode
// state and the code tally belong to each decoder. Decoding first tallies the shown codes, into
// its own count or the one it was pointed at, and then produces the text.
PageFontDecoder::PageFontDecoder(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps,
                                 fonts::FontProgramCache& programs)
    : PageFontDecoder(build_page_font_tables(fonts, maps, programs), maps) {}

PageFontDecoder::PageFontDecoder(std::shared_ptr<const PageFontTables> tables,
                                 const fonts::tounicode::DocumentCharMaps& maps)
    : maps_(maps), tables_(std::move(tables)) {}

std::optional<DecodedShow> PageFontDecoder::decode(std::string_view font, std::string_view bytes) {
  if (state_.suppression_depth == 0) fonts::tally_shown_codes(tables_->tables, font, bytes, *tally_target_);
  auto d = fonts::decode_shown_text(bytes, font, maps_, tables_->tables, state_);
  if (!d) return std::nullopt;
  return DecodedShow{std::move(d->text), d->private_use_remapped};
}

// Raising the depth makes decode skip the tally. It is a count rather than a flag, so an outer
// suppression still holds afterwards; each raise needs its matching decrement.
std::optional<DecodedShow> PageFontDecoder::decode_trial(std::string_view font, std::string_view bytes) {
  ++state_.suppression_depth;
  auto d = decode(font, bytes);
  --state_.suppression_depth;
  return d;
}

const fonts::FontMetrics* PageFontDecoder::metrics(std::string_view font) const {
  const auto& m = tables_->metrics;
  auto it = m.find(std::string(font));
  return it == m.end() ? nullptr : &it->second;
}

// A font whose base name is missing or empty is shown under the name it was asked for.
std::string PageFontDecoder::display_name(std::string_view font) const {
  const auto& names = tables_->tables.base_fonts;
  auto it = names.find(std::string(font));
  return it == names.end() || it->second.empty() ? std::string(font) : it->second;
}

}  // namespace folioscan::extractor
