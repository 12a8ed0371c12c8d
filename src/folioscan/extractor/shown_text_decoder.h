// ShownTextDecoder: what the interpreter needs of a page's fonts, by resource
// name: the Unicode text of shown bytes, the font's glyph widths and its
// display name, and the decoding tallies its decodings leave. The page's real
// fonts answer through the font services (PageFontDecoder); SingleByteDecoder
// reads bytes as Latin-1 with one width for every code, for tests and for
// content without fonts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/fonts/font_metrics.h"
#include "folioscan/fonts/shown_text.h"

namespace folioscan::extractor {

// One font's decoding tally over consecutive shown strings: codes decoded,
// codes a fallback map resolved, codes left unmapped.
using GlyphSideRecord = fonts::FontDecodeStats;

struct DecodedShow {
  std::string text;  // UTF-8
  bool symbols_remapped = false;
};

class ShownTextDecoder {
 public:
  virtual ~ShownTextDecoder() = default;
  // None when the bytes decode to nothing.
  virtual std::optional<DecodedShow> decode(std::string_view font, std::string_view bytes) = 0;
  // A decoding that leaves the per-font statistics as they were (word-gap
  // trials decode single codes that are not shown on their own).
  virtual std::optional<DecodedShow> decode_trial(std::string_view font, std::string_view bytes) {
    return decode(font, bytes);
  }
  // The font's widths; none when the font is unknown or has none.
  virtual const fonts::FontMetrics* metrics(std::string_view font) const = 0;
  // The font's BaseFont, else the resource name.
  virtual std::string display_name(std::string_view font) const = 0;
  // The tallies decoding has appended and nobody has taken yet; none when the
  // decoder keeps no tallies. The interpreter hands them to the items the
  // strings made.
  virtual std::vector<GlyphSideRecord>* side_records() { return nullptr; }
};

class SingleByteDecoder : public ShownTextDecoder {
 public:
  // Fonts given here have every code `width` glyph units wide; others have no
  // widths (the interpreter then estimates).
  void add_font(std::string resource, std::uint16_t width, std::string base_font = {});

  std::optional<DecodedShow> decode(std::string_view font, std::string_view bytes) override;
  const fonts::FontMetrics* metrics(std::string_view font) const override;
  std::string display_name(std::string_view font) const override;

 private:
  struct Font {
    fonts::FontMetrics metrics;
    std::string base_font;
  };
  std::map<std::string, Font, std::less<>> fonts_;
};

}  // namespace folioscan::extractor
