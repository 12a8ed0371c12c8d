// Font style facts from descriptors and names.
#include "folioscan/extractor/font_styles.h"

#include <algorithm>
#include <cmath>

#include "folioscan/fonts/text_utils.h"

namespace folioscan::extractor {
namespace {

constexpr std::uint32_t kFixedPitchFlag = 1u << 0;
constexpr std::uint32_t kItalicFlag = 1u << 6;
constexpr std::uint32_t kForceBoldFlag = 1u << 18;
constexpr std::uint16_t kBoldWeight = 700;
constexpr std::size_t kMinMonospaceCodes = 12;

std::optional<pdf::Object> descriptor_of(const pdf::Object& font) {
  if (auto d = font.get("FontDescriptor")) {
    pdf::Object r = d->resolved();
    if (r.is_dictionary()) return r;
  }
  if (auto kids = font.get("DescendantFonts")) {
    pdf::Object arr = kids->resolved();
    if (arr.is_array() && arr.size() > 0) {
      pdf::Object cid = arr.at(0).resolved();
      if (cid.is_dictionary()) return descriptor_of(cid);
    }
  }
  return std::nullopt;
}

bool name_says_monospace(const std::string& name) {
  return name.find("Courier") != std::string::npos || name.find("Mono") != std::string::npos ||
         name.find("mono") != std::string::npos;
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

FontStyleTable font_styles(const pdf::FontMap& fonts, const fonts::MetricsTable& metrics) {
  FontStyleTable out;
  for (const auto& [resource, font] : fonts) {
    FontStyle s;
    std::string base = resource;
    if (auto b = font.get("BaseFont")) {
      if (auto n = b->resolved().name_bytes()) base = *n;
    }
    if (auto st = font.get("Subtype")) {
      auto n = st->resolved().name_bytes();
      s.outline = n && (*n == "TrueType" || *n == "MMType1" || *n == "Type0" || *n == "Type1");
      if (n && *n == "Type3") {
        if (auto fm = font.get("FontMatrix")) {
          pdf::Object arr = fm->resolved();
          auto d = arr.size() >= 4 ? arr.at(3).resolved().as_number() : std::nullopt;
          if (d && std::isfinite(*d) && *d != 0) s.type3_scale = static_cast<float>(std::fabs(*d) * 1000.0);
        }
      }
    }
    std::uint32_t flags = 0;
    if (auto desc = descriptor_of(font)) {
      if (auto f = desc->get("Flags")) flags = static_cast<std::uint32_t>(f->resolved().as_integer().value_or(0));
      if (auto w = desc->get("FontWeight")) {
        auto v = w->resolved().as_number();
        if (v && *v >= 100 && *v <= 900) s.weight = static_cast<std::uint16_t>(*v);
      }
      if (auto a = desc->get("ItalicAngle")) {
        auto v = a->resolved().as_number();
        if (v && std::fabs(*v) > 0.5) s.italic = true;
      }
    }
    const bool descriptor_weight = s.weight.has_value();
    if (!s.weight) s.weight = text_utils::font_weight_from_name(base);
    s.italic = s.italic || (flags & kItalicFlag) || text_utils::is_italic_font_name(base);
    if (flags & kForceBoldFlag) {
      s.bold = true;
      s.bold_evidence = kBoldFromDescriptor;
    } else if (descriptor_weight && *s.weight >= kBoldWeight) {
      s.bold = true;
      s.bold_evidence = kBoldFromDescriptor;
    } else if (text_utils::is_bold_font_name(base)) {
      s.bold = true;
      s.bold_evidence = kBoldFromName;
    }
    if ((flags & kFixedPitchFlag) || name_says_monospace(base)) s.monospace = 1;
    if (s.monospace == 2) {
      auto m = metrics.find(resource);
      if (m != metrics.end()) s.monospace = glyph_code_spread_class(m->second);
    }
    out.emplace(resource, s);
  }
  return out;
}

}  // namespace folioscan::extractor
