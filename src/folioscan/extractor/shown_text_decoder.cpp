// SingleByteDecoder: Latin-1 bytes, one width per font.
#include "folioscan/extractor/shown_text_decoder.h"

#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor {

// Gives all 256 byte codes the same width, and the space and default too. Adding a name again
// replaces the earlier font.
void SingleByteDecoder::add_font(std::string resource, std::uint16_t width, std::string base_font) {
  Font f;
  for (unsigned code = 0; code < 256; ++code) f.metrics.widths[static_cast<std::uint16_t>(code)] = width;
  f.metrics.default_width = width;
  f.metrics.space_width = width;
  f.base_font = std::move(base_font);
  fonts_[std::move(resource)] = std::move(f);
}

std::optional<DecodedShow> SingleByteDecoder::decode(std::string_view, std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  DecodedShow d;
  // Each byte is its own code point, so 0xE9 becomes a two-byte "é", whatever the font.
  for (unsigned char c : bytes) fonts::text::append_utf8(d.text, c);
  return d;
}

const fonts::FontMetrics* SingleByteDecoder::metrics(std::string_view font) const {
  auto it = fonts_.find(font);
  // Points into the map, whose entries stay in place when other fonts are added.
  return it == fonts_.end() ? nullptr : &it->second.metrics;
}

std::string SingleByteDecoder::display_name(std::string_view font) const {
  auto it = fonts_.find(font);
  if (it == fonts_.end() || it->second.base_font.empty()) return std::string(font);
  return it->second.base_font;
}

}  // namespace folioscan::extractor
