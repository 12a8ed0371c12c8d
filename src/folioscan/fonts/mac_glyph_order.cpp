// Whether a stripped TrueType program keeps its glyphs in the standard
// Macintosh order, judged by advance widths, and the map that order gives.
#include "folioscan/fonts/mac_glyph_order.h"

#include <algorithm>
#include <vector>

#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/glyph_names.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::mac_glyph_order {
namespace {

// Both ends are inclusive, and the range is cut at the glyph count. Glyphs without outline or
// advance leave no entry, so the list may be shorter than the range and positions in it are not
// glyph numbers.
std::vector<std::uint16_t> advance_list(const fonts::FontFace& f, std::uint32_t first,
                                        std::uint32_t last) {
  std::vector<std::uint16_t> out;
  for (std::uint32_t g = first; g <= last && g < f.glyph_count(); ++g) {
    if (!f.has_outline(g)) continue;
    if (auto a = f.advance(g)) out.push_back(*a);
  }
  return out;
}

}  // namespace

std::optional<std::uint32_t> mean_advance_of_glyph_range(const fonts::FontFace& face,
                                                         std::uint32_t first, std::uint32_t last) {
  auto l = advance_list(face, first, last);
  // Fewer than three advances are too few for a mean. The division below drops the fraction.
  if (l.size() < 3) return std::nullopt;
  std::uint32_t sum = 0;
  for (auto a : l) sum += a;
  return sum / static_cast<std::uint32_t>(l.size());
}

std::optional<fonts::tounicode::CMap> char_map_from_mac_glyph_order(std::string_view program) {
  auto face = fonts::FontFace::open(program, 0);
  if (!face || !face->is_sfnt() || !face->has_table("hmtx") || face->has_table("cmap")) {
    return std::nullopt;
  }
  const auto& f = *face;
  // A single glyph name is enough to give up: the order is guessed just for programs that have
  // neither names nor a cmap.
  for (std::uint32_t g = 0; g < f.glyph_count(); ++g) {
    if (f.glyph_name(g)) return std::nullopt;
  }
  // Glyphs 19 to 28 are the digits in the Macintosh order, which fonts usually make equally wide.
  // The spread may be 2 % of the widest: with 1000 a difference of 20 passes and 21 fails.
  auto digits = advance_list(f, 19, 28);
  if (digits.size() < 3) return std::nullopt;
  auto [mn, mx] = std::minmax_element(digits.begin(), digits.end());
  if (*mn == 0 || std::uint32_t(*mx - *mn) * 100 > 2u * *mx) return std::nullopt;
  // Glyph 3 is the space: it must be blank yet have an advance.
  if (f.glyph_count() >= 4) {
    auto a = f.advance(3);
    if (f.has_outline(3) || !a || *a == 0) return std::nullopt;
  }
  // The positions of "i" and "l" must all be narrower than those of "m" and "w". If either side
  // has no advances, this test neither passes nor fails.
  auto narrow = advance_list(f, 76, 76), n2 = advance_list(f, 79, 79);
  narrow.insert(narrow.end(), n2.begin(), n2.end());
  auto wide = advance_list(f, 80, 80), w2 = advance_list(f, 90, 90);
  wide.insert(wide.end(), w2.begin(), w2.end());
  bool letters_passed = false;
  if (!narrow.empty() && !wide.empty()) {
    if (*std::max_element(narrow.begin(), narrow.end()) >= *std::min_element(wide.begin(), wide.end())) {
      return std::nullopt;
    }
    letters_passed = true;
  }
  auto caps = mean_advance_of_glyph_range(f, 36, 61), smalls = mean_advance_of_glyph_range(f, 68, 93);
  // Capitals (36 to 61) must be wider on average than small letters (68 to 93). Where a mean is
  // missing, the narrow and wide letters must have passed instead.
  if (caps && smalls) {
    if (!(*caps > *smalls)) return std::nullopt;
  } else if (!letters_passed) {
    return std::nullopt;
  }
  fonts::tounicode::CMap map;
  std::uint32_t n = std::min<std::uint32_t>(f.glyph_count(), kStandardMacGlyphCount);
  for (std::uint32_t k = 0; k < n; ++k) {
    // Blank glyphs with an advance stay in, which keeps the space; those without one are dropped.
    if (!f.has_outline(k)) {
      auto a = f.advance(k);
      if (!a || *a == 0) continue;
    }
    auto cp = fonts::glyph_names::glyph_name_to_unicode(kStandardMacGlyphNames[k]);
    if (!cp) continue;
    // The key is the glyph number itself, which suits text whose two-byte codes are glyph numbers.
    map.code_texts[static_cast<std::uint16_t>(k)] = fonts::text::utf8_of(*cp);
  }
  if (map.code_texts.empty()) return std::nullopt;
  map.code_length = 2;
  fonts::tounicode::fill_sequential_code_gaps(map);
  return map;
}

bool font_follows_mac_glyph_order(std::string_view program) {
  return char_map_from_mac_glyph_order(program).has_value();
}

}  // namespace folioscan::fonts::mac_glyph_order
