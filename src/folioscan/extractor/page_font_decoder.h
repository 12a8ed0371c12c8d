// PageFontDecoder: the page's fonts answering the interpreter through the font
// services: shown-string decoding by the font tables and the document's
// character maps, widths by the font metrics.
#pragma once

#include <memory>

#include "folioscan/extractor/page_font_tables.h"
#include "folioscan/extractor/shown_text_decoder.h"
#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/shown_code_tally.h"
#include "folioscan/fonts/shown_text.h"

namespace folioscan::extractor {

class PageFontDecoder : public ShownTextDecoder {
 public:
  // `maps` must outlive the decoder; `programs` is the document's program
  // cache, only used while the decoder is built.
  PageFontDecoder(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps,
                  fonts::FontProgramCache& programs);
  // Over tables already built (they may be shared with other pages).
  PageFontDecoder(std::shared_ptr<const PageFontTables> tables, const fonts::tounicode::DocumentCharMaps& maps);

  std::optional<DecodedShow> decode(std::string_view font, std::string_view bytes) override;
  const fonts::FontMetrics* metrics(std::string_view font) const override;
  std::optional<DecodedShow> decode_trial(std::string_view font, std::string_view bytes) override;
  std::string display_name(std::string_view font) const override;
  std::vector<GlyphSideRecord>* side_records() override { return &state_.stats; }
  const fonts::MetricsTable& metrics_table() const { return tables_->metrics; }
  // Too little of what the page showed through this decoder (and the form
  // decoders counting into it) decodes.
  bool gid_encoded_fonts() const { return tally_.too_little_decodable(); }
  // The page's count, for the decoders of the forms it paints; counts of a
  // trial decoding are left out.
  fonts::ShownCodeTally* shown_codes() { return tally_target_; }
  void count_shown_codes_into(fonts::ShownCodeTally* target) { tally_target_ = target ? target : &tally_; }

 private:
  const fonts::tounicode::DocumentCharMaps& maps_;
  std::shared_ptr<const PageFontTables> tables_;
  fonts::FontDecodeState state_;
  fonts::ShownCodeTally tally_;
  fonts::ShownCodeTally* tally_target_ = &tally_;
};

}  // namespace folioscan::extractor
