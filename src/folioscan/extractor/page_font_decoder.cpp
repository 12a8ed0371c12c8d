// PageFontDecoder over the font services.
#include "folioscan/extractor/page_font_decoder.h"

#include <string>

namespace folioscan::extractor {

PageFontDecoder::PageFontDecoder(const pdf::FontMap& fonts, const tounicode::DocumentCharMaps& maps,
                                 fonts::FontProgramCache& programs)
    : maps_(maps),
      tables_(fonts::build_font_tables(fonts, maps, programs)),
      metrics_(fonts::load_font_metrics(fonts, programs)) {}

std::optional<DecodedShow> PageFontDecoder::decode(std::string_view font, std::string_view bytes) {
  auto d = fonts::decode_shown_text(bytes, font, maps_, tables_, state_);
  if (!d) return std::nullopt;
  return DecodedShow{std::move(d->text), d->private_use_remapped};
}

std::optional<DecodedShow> PageFontDecoder::decode_trial(std::string_view font, std::string_view bytes) {
  ++state_.suppression_depth;
  auto d = decode(font, bytes);
  --state_.suppression_depth;
  return d;
}

const fonts::FontMetrics* PageFontDecoder::metrics(std::string_view font) const {
  auto it = metrics_.find(std::string(font));
  return it == metrics_.end() ? nullptr : &it->second;
}

std::string PageFontDecoder::display_name(std::string_view font) const {
  auto it = tables_.base_fonts.find(std::string(font));
  return it == tables_.base_fonts.end() || it->second.empty() ? std::string(font) : it->second;
}

}  // namespace folioscan::extractor
