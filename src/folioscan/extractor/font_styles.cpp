// Font style words over the font services' style facts.
#include "folioscan/extractor/font_styles.h"

#include <algorithm>
#include <utility>
#include <vector>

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

// A bold face's glyphs are this much wider than its plain face's, as the
// median over the codes both fonts set, and at least this share of those
// codes is wider by a little (rounding is no wider); faces apart by more
// than the upper ratio are no pair of weights.
constexpr float kBoldWidthRatio = 1.06f;
constexpr float kMaxBoldWidthRatio = 1.35f;
constexpr float kWiderCodesShare = 0.85f;
constexpr float kWiderByRatio = 1.02f;
// Fewer shared codes tell nothing.
constexpr std::size_t kMinSharedCodes = 8;

bool is_type3(const pdf::Object& font) {
  auto st = font.get("Subtype");
  auto n = st ? st->resolved().name_bytes() : std::nullopt;
  return n && *n == "Type3";
}

// Whether `wide` sets the codes it shares with `plain` a bold face's margin
// wider.
bool wider_by_weight(const fonts::FontMetrics& wide, const fonts::FontMetrics& plain) {
  std::vector<float> ratios;
  for (const auto& [code, w] : wide.widths) {
    const auto p = plain.widths.find(code);
    if (w == 0 || p == plain.widths.end() || p->second == 0) continue;
    const float a = static_cast<float>(w) * wide.width_scale, b = static_cast<float>(p->second) * plain.width_scale;
    if (a > 0 && b > 0) ratios.push_back(a / b);
  }
  if (ratios.size() < kMinSharedCodes) return false;
  std::sort(ratios.begin(), ratios.end());
  const float median = ratios[ratios.size() / 2];
  const auto wider = std::count_if(ratios.begin(), ratios.end(), [](float r) { return r >= kWiderByRatio; });
  return median >= kBoldWidthRatio && median <= kMaxBoldWidthRatio &&
         static_cast<float>(wider) >= kWiderCodesShare * static_cast<float>(ratios.size());
}

}  // namespace

std::set<std::string> type3_bold_by_widths(const pdf::FontMap& fonts, const fonts::MetricsTable& metrics) {
  // Type3 fonts carry no weight of their own (Chromium names them not at
  // all): beside the plain face of one family, its bold sets the same codes
  // wider, code for code.
  std::vector<std::pair<std::string, const fonts::FontMetrics*>> faces;
  for (const auto& [resource, font] : fonts) {
    if (!is_type3(font)) continue;
    const std::string key = fonts::text::lossy_utf8(resource);
    if (auto m = metrics.find(key); m != metrics.end()) faces.emplace_back(key, &m->second);
  }
  std::set<std::string> out;
  for (const auto& [key, m] : faces)
    for (const auto& [other, o] : faces)
      if (other != key && wider_by_weight(*m, *o)) out.insert(key);
  return out;
}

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
  const auto type3_bold = type3_bold_by_widths(fonts, metrics);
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
    if (!s.bold && type3_bold.count(key)) {
      s.bold = true;
      s.bold_evidence = std::min(s.bold_evidence, kBoldFromWidths);
    }
    s.outline = is_outline_font(font);
    if (auto f = type3_factors.find(key); f != type3_factors.end()) s.type3_scale = f->second;
    out.emplace(resource, s);
  }
  return out;
}

}  // namespace folioscan::extractor
