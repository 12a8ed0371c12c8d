// Word gaps: thresholds, respacing and the letter-spacing test.
#include "folioscan/extractor/word_gaps.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "base/text/white_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/text_utils.h"

namespace folioscan::extractor::word_gaps {
namespace {

// Turns the white between shown glyphs into decisions: add a space, part the item, or read the
// gaps as letter spacing. Most checks rest on one threshold taken from the font's space width;
// item splitting multiplies it, while respacing and the "TJ" test receive it as an argument. A
// short string goes through respace_shown_run, which stores its respaced text with an origin, a
// baseline vector and a trailing gap, and run_gap_matches later tests a new origin against that
// stored geometry. No state is kept between calls, and an empty optional means that the rule does
// not apply.
constexpr float kMinThreshold = 80.0f;
constexpr float kNoWidthsThreshold = 120.0f;
constexpr float kSpaceShare = 0.4f;
// Items part at gaps this many word-gap thresholds wide.
constexpr float kSplitShare = 4.0f;
// Justified lines stretch their spaces by up to about this share of the font
// size; word spacing beyond it sets words apart as columns do.
constexpr float kJustifiedWordSpacing = 1.0f;

// Without metrics a string is read as one-byte codes.
std::size_t code_width(const fonts::FontMetrics* w) { return w && w->two_byte ? 2 : 1; }

bool is_space_code(std::string_view code) {
  return (code.size() == 1 && code[0] == ' ') || (code.size() == 2 && code[0] == 0 && code[1] == ' ');
}

// True for one or two codes that the width table lists with width zero. A code absent from the
// table fails the test, so an unknown width does not pass for a blank.
bool blank_glyph_run(std::string_view bytes, const fonts::FontMetrics* w) {
  if (!w) return false;
  const std::size_t cw = code_width(w);
  if (bytes.empty() || bytes.size() % cw != 0 || bytes.size() / cw > 2) return false;
  for (std::size_t i = 0; i < bytes.size(); i += cw) {
    std::uint16_t code = static_cast<unsigned char>(bytes[i]);
    // High byte first: bytes 0x01 0x20 give 0x0120. The unsigned casts keep a byte of 0x80 or more
    // from being sign-extended into the code.
    if (cw == 2) code = static_cast<std::uint16_t>(code << 8 | static_cast<unsigned char>(bytes[i + 1]));
    auto it = w->widths.find(code);
    if (it == w->widths.end() || it->second != 0) return false;
  }
  return true;
}

// A letter that joins a neighbour in its script's shaping (dual, left or right
// joining, or a joining stretch such as the tatweel).
bool is_joining_letter(char32_t c) {
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE)) {
    case U_JT_DUAL_JOINING:
    case U_JT_LEFT_JOINING:
    case U_JT_RIGHT_JOINING:
    case U_JT_JOIN_CAUSING: return true;
    default: return false;
  }
}

// The last (or first) character that is no combining mark: vowel signs ride
// on their letter and join nothing themselves.
std::optional<char32_t> edge_letter(std::string_view text, bool last) {
  const auto cs = chars::to_u32(text);
  for (std::size_t k = 0; k < cs.size(); ++k) {
    const char32_t c = cs[last ? cs.size() - 1 - k : k];
    if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE) == U_JT_TRANSPARENT) continue;
    return c;
  }
  return std::nullopt;
}

}  // namespace

// Text that is empty or made of marks only has no edge letter, so nothing joins there.
bool joins_across_stretch(std::string_view before, std::string_view after) {
  const auto a = edge_letter(before, true), b = edge_letter(after, false);
  return a && b && is_joining_letter(*a) && is_joining_letter(*b);
}

// A space 250 thousandths wide gives 250 * 0.4 = 100. Below 200 thousandths the floor of 80 takes
// over, so a very narrow space glyph cannot turn ordinary tracking into word gaps.
float word_gap_threshold(const fonts::FontMetrics* w) {
  if (!w) return kNoWidthsThreshold;
  return std::max(kMinThreshold, static_cast<float>(w->space_width) * w->width_scale * 1000.0f * kSpaceShare);
}

// At least 4 * 80 = 320 with metrics, and 4 * 120 = 480 without.
float item_split_threshold(const fonts::FontMetrics* w) { return kSplitShare * word_gap_threshold(w); }

std::optional<std::vector<ShownSegment>> split_at_wide_spaces(std::string_view bytes,
                                                              const fonts::FontMetrics& widths, float tfs, float tc,
                                                              float tw) {
  // In text space, not thousandths. A threshold of 100 gives 0.4, so the justified limit of 1.0
  // wins, and at size 10 the word spacing must exceed 10. The font's own share wins only once its
  // threshold passes 250.
  const float split_gap = std::max(item_split_threshold(&widths) / 1000.0f, kJustifiedWordSpacing) * tfs;
  // The negated comparisons also turn away NaN sizes and spacings.
  if (widths.two_byte || !(tfs > 0) || !(tw > split_gap)) return std::nullopt;
  std::vector<ShownSegment> out;
  float pos = 0;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool space = bytes[i] == ' ';
    if (!space && !open) {
      // Opened before the glyph's advance is added, so the spaces ahead of it lie outside the
      // stretch.
      out.push_back(ShownSegment{i, i, pos, pos});
      open = true;
    }
    if (space) open = false;
    pos += fonts::string_advance_width(bytes.substr(i, 1), widths, tfs, tc, tw);
    if (!space) {
      out.back().end = i + 1;
      out.back().glyph_end = pos;
    }
  }
  // Only the byte range grows here. For "ab cd " the stretches are [0, 2) and [3, 6), while the
  // second one's glyph_end stays where "d" ends.
  if (!out.empty()) out.back().end = bytes.size();
  return out;
}

bool has_wide_space(std::string_view bytes, const std::vector<ShownSegment>& segments) {
  // `bytes.back()` is reached only with one stretch present, which means the string it was cut
  // from is not empty. A string of spaces only has no stretch and gives false.
  return segments.size() > 1 || (segments.size() == 1 && (segments[0].begin > 0 || bytes.back() == ' '));
}

// White space, right-to-left characters and the CJK ranges rule out a space from either side.
// Closing marks count only as `next`: a space may follow a comma but not precede it.
bool space_allowed_between(std::optional<char32_t> prev, std::optional<char32_t> next) {
  if (!prev || !next) return false;
  for (char32_t c : {*prev, *next}) {
    if (base::text::is_white_space(c) || chars::is_rtl(c)) return false;
    if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFF00 && c <= 0xFFEF))
      return false;
  }
  static constexpr char32_t kClosing[] = {0x21, 0x25, 0x29, 0x2C, 0x2E, 0x3A, 0x3B,
                                          0x3F, 0x5D, 0x7D, 0xBB, 0x2019, 0x201D};
  return std::find(std::begin(kClosing), std::end(kClosing), *next) == std::end(kClosing);
}

// Handles strings of exactly two or three codes. The result is the text with spaces added and the
// gap left after the last code, in text space units.
std::optional<std::pair<std::string, float>> respace_spaced_string(std::string_view bytes,
                                                                   const fonts::FontMetrics* widths, float tfs,
                                                                   float tc, float tw, float threshold,
                                                                   const DecodeCodes& decode,
                                                                   std::string_view run_text) {
  if (!(tfs > 0)) return std::nullopt;
  const std::size_t cw = code_width(widths);
  if (bytes.size() % cw != 0) return std::nullopt;
  const std::size_t n = bytes.size() / cw;
  if (n != 2 && n != 3) return std::nullopt;
  auto code = [&](std::size_t i) { return bytes.substr(i * cw, cw); };
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    // A first pass before any decoding: with size 10 and character spacing 2 the gap is 2 / 10 *
    // 1000 = 200, past a threshold of 100. It includes the last code, after which no space is ever
    // added, so passing here does not yet mean a result.
    const float gap = tc + (is_space_code(code(i)) ? tw : 0);
    if (gap / tfs * 1000.0f > threshold) any = true;
  }
  if (!any) return std::nullopt;
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < n; ++i) {
    auto t = decode(code(i));
    if (!t) return std::nullopt;
    pieces.push_back(std::move(*t));
  }
  std::string joined;
  for (const auto& p : pieces) joined += p;
  // Spaces are placed between the decoded pieces, so the pieces must add up to exactly the run's
  // text; otherwise the respaced text would replace something different.
  if (joined != run_text) return std::nullopt;
  std::string out;
  bool spaced = false;
  for (std::size_t i = 0; i < n; ++i) {
    out += pieces[i];
    if (i + 1 == n) break;
    const bool nonblank = !chars::is_blank(pieces[i]);
    // Word spacing counts only when the space code decodes to something visible. If it decodes to
    // a blank, the text already has its space there.
    const float gap = tc + (is_space_code(code(i)) && nonblank ? tw : 0);
    if (gap / tfs * 1000.0f > threshold) {
      auto a = chars::to_u32(pieces[i]);
      auto b = chars::to_u32(pieces[i + 1]);
      std::optional<char32_t> prev = a.empty() ? std::nullopt : std::optional<char32_t>(a.back());
      std::optional<char32_t> next = b.empty() ? std::nullopt : std::optional<char32_t>(b.front());
      if (space_allowed_between(prev, next)) {
        out += ' ';
        spaced = true;
      }
    }
  }
  if (!spaced) return std::nullopt;
  return std::pair(std::move(out), tc + (is_space_code(code(n - 1)) ? tw : 0));
}

std::optional<RespacedRun> respace_shown_run(std::string_view bytes, std::size_t items_count,
                                             std::string_view run_text, const fonts::FontMetrics* widths,
                                             float tfs, float tc, float tw, const Matrix& tm, const Matrix& ctm,
                                             float th, float shift, const DecodeCodes& decode) {
  if (bytes.empty() || items_count == 0) return std::nullopt;
  auto r = respace_spaced_string(bytes, widths, tfs, tc, tw, word_gap_threshold(widths), decode, run_text);
  if (!r) return std::nullopt;
  Matrix t = tm;
  // Moves the origin along the text matrix's x axis before the page transform: shift 5, scaling 1
  // and `tm.a` 2 add 10 to `e`.
  t.e += shift * th * tm.a;
  t.f += shift * th * tm.b;
  const Matrix m = multiply_matrices(t, ctm);
  RespacedRun run;
  run.text = fonts::text_utils::strip_control_chars(r->first);
  // Cannot wrap below zero, as a count of zero was turned away at the top.
  run.item_index = items_count - 1;
  run.origin_x = m.e, run.origin_y = m.f;
  // The page-space step for one unscaled text unit along the baseline. run_gap_matches divides by
  // its squared length to get back to text units.
  run.baseline_dx = m.a * th, run.baseline_dy = m.b * th;
  run.trailing_gap = r->second;
  run.font_size = tfs;
  return run;
}

bool run_gap_matches(const RespacedRun& run, float px, float py) {
  const float vx = run.baseline_dx, vy = run.baseline_dy;
  const float c = vx * vx + vy * vy;
  if (!(c > 0)) return false;
  const float dx = px - run.origin_x, dy = py - run.origin_y;
  const float cross = std::fabs((vy * dx - vx * dy) / c);
  // Positive when the point lies behind the stored origin. With baseline (1, 0), origin x 100, gap
  // 2 and size 10, a point at x 98 gives 2, inside the accepted range of 1.4 to 3.2.
  const float along = -((dx * vx + dy * vy) / c);
  const float fs = std::fabs(run.font_size);
  return cross <= 0.2f * fs && run.trailing_gap > 0 && along >= 0.7f * run.trailing_gap &&
         along <= run.trailing_gap + 0.12f * fs;
}

// A positive "TJ" number moves the pen back. At size 10 the number 200 is 2 units, which fits a
// gap of 2 by the same tolerances as run_gap_matches.
bool width_matches_advance(const ContentObject& el, float gap, float font_size) {
  auto w = el.number();
  if (!w || !(*w > 0)) return false;
  const float adv = *w / 1000.0f * font_size;
  return adv >= 0.7f * gap && adv <= gap + 0.12f * std::fabs(font_size);
}

// One lower-case letter is enough to fail; empty text passes.
bool is_caps_digits_or_cjk(std::string_view text) {
  static constexpr char32_t kMarks[] = {0x21,  0x22,  0x26,   0x27,   0x2C,   0x2D,   0x2E,   0x2F,  0x3A,  0x3B,
                                        0x3F,  0xB7,  0x2010, 0x2013, 0x2014, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026};
  for (char32_t c : chars::to_u32(text)) {
    if (chars::is_uppercase(c) || chars::is_digit(c) || base::text::is_white_space(c)) continue;
    if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFF00 && c <= 0xFFEF))
      continue;
    if (std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks)) continue;
    return false;
  }
  return true;
}

// Reads the array as single glyphs parted by numbers, takes a typical gap that ignores word gaps,
// then checks its size and the text. The result is in thousandths of the font size.
std::optional<float> tj_letter_spacing(const std::vector<ContentObject>& array, const fonts::FontMetrics* widths,
                                       float t, const DecodeCodes& decode) {
  struct Seg {
    bool number;
    bool blank;
    float value;
    const std::string* bytes;
  };
  std::vector<Seg> segs;
  for (const auto& el : array) {
    if (auto n = el.number()) segs.push_back(Seg{true, false, *n, nullptr});
    else if (el.is_string() && !el.bytes.empty())
      segs.push_back(Seg{false, blank_glyph_run(el.bytes, widths), 0, &el.bytes});
  }
  std::vector<Seg> merged;
  for (std::size_t j = 0; j < segs.size();) {
    const Seg& s = segs[j];
    const bool glyph_before = j == 1 || (j >= 2 && !segs[j - 2].number && !segs[j - 2].blank);
    const bool glyph_after = j + 2 >= segs.size() || (!segs[j + 2].number && !segs[j + 2].blank);
    if (!s.number && s.blank && j >= 1 && j + 1 < segs.size() && segs[j - 1].number && segs[j + 1].number &&
        glyph_before && glyph_after && !merged.empty() && merged.back().number) {
      // A zero-width blank between two numbers is no glyph of its own: A, -50, blank, -60, B
      // becomes A, -110, B, one gap of 110. Kept apart, it would split that gap or fail the
      // one-code test below.
      merged.back().value += segs[j + 1].value;
      j += 2;
      continue;
    }
    merged.push_back(s);
    ++j;
  }
  std::vector<float> gaps;
  std::vector<const std::string*> glyphs;
  float pending = 0;
  int count = 0;
  const std::size_t cw = code_width(widths);
  for (const auto& s : merged) {
    if (s.number) {
      // "TJ" numbers are subtracted from the position, so the sign is flipped to make a widening
      // gap positive. Numbers before the first glyph and after the last yield no gap.
      pending -= s.value;
      ++count;
      continue;
    }
    if (s.bytes->size() != cw) return std::nullopt;
    if (!glyphs.empty()) {
      if (count >= 2) return std::nullopt;
      gaps.push_back(pending);
    }
    glyphs.push_back(s.bytes);
    pending = 0;
    count = 0;
  }
  if (gaps.size() < 2) return std::nullopt;
  for (float g : gaps)
    if (g < 0) return std::nullopt;
  common::sort_f32_asc(gaps);
  // The lower median. For gaps 100, 110, 400 and t = 100 it is 110; 400 lies past 210 and is
  // dropped as a word gap, and the typical gap of the remaining two is 100.
  const float median = gaps[(gaps.size() - 1) / 2];
  std::vector<float> kept;
  for (float g : gaps)
    if (g <= median + t) kept.push_back(g);
  const float typical = kept[(kept.size() - 1) / 2];
  // For t = 100 the accepted range is 50 to 300; the cap of 450 takes hold once t passes 150.
  if (typical < 0.5f * t || typical > std::min(3.0f * t, 450.0f)) return std::nullopt;
  std::size_t alnum = 0, other = 0;
  std::vector<std::string> texts;
  for (const auto* g : glyphs) {
    auto d = decode(*g);
    if (!d) return std::nullopt;
    for (char32_t c : chars::to_u32(*d)) {
      if (chars::is_alnum(c)) ++alnum;
      else if (!base::text::is_white_space(c)) ++other;
    }
    texts.push_back(std::move(*d));
  }
  // Rows of dots or other signs are not spaced words. A tie passes, and white space counts for
  // neither side.
  if (alnum < other) return std::nullopt;
  // Gaps this wide could also part words, so they pass as letter spacing only where the text holds
  // no lower-case letters. For t = 100 the limit is 125, and it stops growing at 140.
  if (typical >= std::min(1.25f * t, 140.0f)) {
    for (const auto& s : texts)
      if (!is_caps_digits_or_cjk(s)) return std::nullopt;
  }
  return typical;
}

}  // namespace folioscan::extractor::word_gaps
