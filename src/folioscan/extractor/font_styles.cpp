// Font style words over the font services' style facts.
#include "folioscan/extractor/font_styles.h"

#include <algorithm>

#include "folioscan/fonts/font_style.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor {
namespace {

constexpr std::size_t kMinMonospaceCodes = 12;

bool is_outline_font(const pdf::Object& font) {
  auto st = font.get("Subtype");
  auto n = st ? st->resolved().name_bytes() : std::nullopt;
  return n && (*n == "TrueType" || *n == "MMType1" || *n == "Type0" || *n == "Type1");
}

}  // namespace

std::uint8_t glyph_code_spread_class(const fonts::FontMetrics& m) {
  std::uint16_t lo = 0xFFFF, hi = 0;
  std::size_t codes = 0;
  for (auto& [code, w] : m.widths) {
    if (w == 0) continue;
    lo = std::min(lo, w), hi = std::max(hi, w);
    ++codes;
  }
  if (codes == 0) return 2;
  if (static_cast<float>(hi - lo) <= std::max(0.002f * hi, 1.0f)) return codes < kMinMonospaceCodes ? 2 : 1;
  return 0;
}

FontStyleTable font_styles(const pdf::FontMap& fonts, const fonts::MetricsTable& metrics,
                           fonts::FontProgramCache& programs) {
  FontStyleTable out;
  const auto type3_factors = fonts::type3_size_factors(fonts);
  for (const auto& [resource, font] : fonts) {
    const std::string key = fonts::text::lossy_utf8(resource);
    const std::string base = fonts::base_font_text(font).value_or(key);
    const fonts::FontStyle facts = fonts::style_flags_from_name(fonts::font_style_info(font, programs), base);
    FontStyle s;
    s.weight = facts.weight;
    s.italic = facts.italic;
    s.bold = facts.bold;
    s.monospace = facts.fixed_pitch;
    s.bold_evidence = facts.bold_source;
    if (s.monospace == common::kPitchUndetermined) {
      if (auto m = metrics.find(key); m != metrics.end()) s.monospace = glyph_code_spread_class(m->second);
    }
    s.outline = is_outline_font(font);
    if (auto f = type3_factors.find(key); f != type3_factors.end()) s.type3_scale = f->second;
    out.emplace(resource, s);
  }
  return out;
}

}  // namespace folioscan::extractor
