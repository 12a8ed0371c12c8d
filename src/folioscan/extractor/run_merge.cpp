// Run assembly, stage 4: each line's items merged into runs, with the space
// decisions at every junction.
#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/run_assembly.h"
#include "folioscan/extractor/words_run_on.h"
#include "folioscan/fonts/text_utils.h"

namespace folioscan::extractor {
namespace {

// As a threshold this lets no gap count as a word space, so the letters it governs join without
// one.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The last character of the text that is not white space.
std::optional<char32_t> last_visible_char(std::string_view s) {
  auto z = chars::str_last_non_whitespace_char(s);
  return z ? std::optional<char32_t>(z->ch) : std::nullopt;
}

std::optional<char32_t> first_char_of(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // Four bytes hold the longest UTF-8 character, so a long text is not decoded just to read its
  // front.
  auto t = chars::to_u32(s.substr(0, std::min<std::size_t>(4, s.size())));
  return t.empty() ? std::nullopt : std::optional<char32_t>(t.front());
}

std::optional<char32_t> first_non_space(std::string_view s) { return first_char_of(chars::trim(s)); }

bool all_digits(std::string_view s) {
  auto t = chars::to_u32(chars::trim(s));
  // The emptiness test matters: all_of over nothing is true, and blank text would pass for a
  // number.
  return !t.empty() && std::all_of(t.begin(), t.end(), chars::is_digit);
}

bool is_cjk_block(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// The verdict on a letter-spaced stretch: while `on`, junctions up to item index `last` use
// `threshold` in place of the usual word-gap limit.
struct Chain {
  bool on = false;
  std::size_t last = 0;
  float threshold = kInfinity;
};

// Walks right from item j over single characters of like size and style, collecting the gaps as
// fractions of the font size. The spread of those gaps then tells letter spacing from word
// spacing. Lines kept in content order or read right to left are left out, since the gaps are
// measured rightwards from each item's edge.
Chain chain_analysis(const LinePlan& L, std::size_t j) {
  Chain off;
  const common::TextItem& start = *L.items[j];
  if (L.keep_content_order || L.right_to_left || chars::char_count(chars::trim(start.text)) != 1 ||
      !(start.font_size > 0))
    return off;
  const float fs0 = start.font_size;
  float r = start.x + capped_item_width(start);
  std::vector<float> ratios;
  std::size_t last = j;
  for (std::size_t p = j + 1; p < L.items.size() && p - j <= kMaxChainItems; ++p) {
    const common::TextItem& c = *L.items[p];
    if (!(std::fabs(c.font_size - fs0) <= 0.2f * fs0) || c.bold != start.bold || c.italic != start.italic ||
        c.underline != start.underline || c.strikethrough != start.strikethrough)
      break;
    // A mark can extend the right edge but adds no gap of its own, so an accent neither breaks the
    // chain nor skews the median.
    if (is_mark_item(c)) {
      r = std::max(r, c.x + capped_item_width(c));
      last = p;
      continue;
    }
    if (chars::char_count(chars::trim(c.text)) != 1) break;
    const float g = c.x - r;
    if (!(g >= -0.5f * fs0 && g <= 0.5f * fs0)) break;
    ratios.push_back(g / fs0);
    r = c.x + capped_item_width(c);
    last = p;
  }
  // Two gaps, so at least three characters besides marks, are the least that can show a regular
  // spacing.
  if (ratios.size() < 2) return off;
  common::sort_f32_asc(ratios);
  const std::size_t n = ratios.size();
  const float med = ratios[n / 2];
  bool a = false, b = false, c = false;
  for (std::size_t p = j; p <= last; ++p)
    for (char32_t ch : chars::to_u32(L.items[p]->text)) {
      if (chars::is_alnum(ch) && !is_cjk_block(ch)) a = true;
      if (is_cjk_block(ch)) b = true;
      if (chars::is_letter(ch) && !chars::is_uppercase(ch) && !chars::is_cjk(ch)) c = true;
    }
  const bool cjk = b && !a;
  // Lowercase letters rule a chain out unless the text counts as purely CJK; what remains is
  // mainly spaced capitals, digits and signs.
  if (c && !cjk) return off;
  Chain ch;
  ch.last = last;
  // With four or more gaps the median decides: up to 0.075 is ordinary setting and leaves the
  // chain off. Wider CJK text turns it on with the infinite threshold, so evenly spread ideographs
  // get no spaces. With two or three gaps the median says little, so they must also be nearly
  // equal.
  if (n >= 4) {
    if (med <= 0.075f || cjk) {
      ch.on = med > 0.075f;
      return ch;
    }
  } else {
    const bool uneven = ratios.back() > 1.4f * std::max(ratios.front(), 0.01f) || med < 0.09f;
    if (uneven || cjk) {
      ch.on = !uneven;
      return ch;
    }
  }
  ch.on = true;
  // The word gap is sought at the largest relative jump between neighbouring sorted ratios. For
  // 0.10, 0.10, 0.12, 0.40 at size 10 the jump is 0.12 to 0.40, the cut 0.26 and the threshold
  // 2.6, so only the gap of 4 gets a space. Without a jump of 1.4 times, the whole chain is one
  // word.
  float best = 1.0f, t = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // The floor keeps zero or negative ratios from breaking the division.
    const float v = std::max(ratios[i], 0.01f), w = std::max(ratios[i + 1], 0.01f);
    if (w / v > best) best = w / v, t = (v + w) / 2;
  }
  ch.threshold = best < 1.4f ? kInfinity : fs0 * t;
  return ch;
}

// Lets capitals drawn smaller carry on a word begun at full size, as in small caps. After a start
// of size 10, an item of size 7 qualifies with a gap from -2 to 1.5; one of size 8.5 does not,
// being within the ordinary size tolerance already. The text must hold a capital and no digit or
// lowercase letter, and the last letter before it must be a capital too.
bool small_caps_continuation(const common::TextItem& start, const common::TextItem& next, float gap, const std::string& buffer) {
  const float s = start.font_size;
  if (!(s > 0) || !(next.font_size < s) || next.font_size / s < 0.55f || !(std::fabs(next.font_size - s) > 0.2f * s))
    return false;
  if (!(gap >= -0.2f * s && gap <= 0.15f * s)) return false;
  auto t = chars::to_u32(next.text);
  bool upper = false;
  for (char32_t c : t) {
    if ((c >= 'a' && c <= 'z') || chars::is_digit(c)) return false;
    if (chars::is_letter(c)) {
      if (c >= 0xAA && c <= 0xBF) return false;
      if (!chars::is_uppercase(c)) return false;
      upper = true;
    }
  }
  if (!upper) return false;
  auto z = chars::str_last_non_whitespace_char(buffer);
  if (!z) return false;
  // After a digit only the English ordinal endings continue the run, as in "4" and "TH".
  if (chars::is_digit(z->ch)) {
    const std::string_view tr = chars::trim(next.text);
    return tr == "TH" || tr == "ST" || tr == "ND" || tr == "RD";
  }
  // The last letter, from the last visible character back. Unbounded: the walk
  // is reached only at a size change, where the run either ends or takes the
  // next item's capitals.
  if (chars::is_letter(z->ch)) return chars::is_uppercase(z->ch);
  std::size_t end = z->byte_index;
  while (auto c = chars::char_before(buffer, end)) {
    if (chars::is_letter(*c)) return chars::is_uppercase(*c);
  }
  return false;
}

// The word-gap limit as a fraction of the font size, used when the line has no measured one. At
// size 10, closing punctuation needs a gap above 2.5 to be set off, two lowercase or two
// right-to-left letters 1.3, anything else 0.8.
float junction_factor(const std::string& buffer, const common::TextItem& next) {
  auto z = last_visible_char(buffer);
  auto a = first_non_space(next.text);
  if (a && std::u32string_view(U"),.;]}").find(*a) != std::u32string_view::npos) return 0.25f;
  if (z && a &&
      ((chars::is_lowercase(*z) && chars::is_lowercase(*a)) || (chars::is_rtl(*z) && chars::is_rtl(*a))))
    return 0.13f;
  return 0.08f;
}

void append_space(std::string& buffer) {
  if (!chars::ends_with_white_space(buffer)) buffer += ' ';
}

// Decides the trailing space of a run that ends because the weight changes. It is stricter than
// the plain gap test around numbers, so that a figure partly in bold is not split.
bool separator_space(const std::string& buffer, const common::TextItem& next, float gap, float threshold, bool u,
                     bool bullet_start) {
  const bool ws = chars::ends_with_white_space(buffer) || chars::starts_with_white_space(next.text);
  std::size_t end = buffer.size();
  const std::optional<char32_t> zc = chars::char_before(buffer, end);
  // char_before moves its index back past the character it returns, so this second call reads the
  // character before z.
  std::size_t before_z = end;
  const std::optional<char32_t> yc = chars::char_before(buffer, before_z);
  const std::optional<char32_t> ac = first_char_of(next.text);
  auto plain = [&] {
    if (u) return false;
    if (bullet_start) return !ws;
    return gap > threshold && !ws;
  };
  if (!zc || !ac) return plain();
  const char32_t z = *zc, a = *ac;
  auto digit = [](char32_t c) { return c >= '0' && c <= '9'; };
  auto rule_s = [&](std::optional<char32_t> d) {
    if (u) return false;
    if (bullet_start) return !ws;
    return !(ws || gap <= threshold || (d && digit(*d)));
  };
  // Digits followed by a digit, a percent sign or a separator stay together however wide the gap;
  // only a bullet start can put a space here.
  if (digit(z) && (digit(a) || a == '%' || a == ',' || a == '.' || a == ':')) return bullet_start && !ws && !u;
  if (z == '+' || z == '-') return rule_s(a);
  if ((z == ',' || z == '.') && digit(a)) {
    if (!chars::str_last_non_whitespace_char(buffer.substr(0, end))) return bullet_start && !ws && !u;
    // The character before the separator decides: "3." and "5" stay closed as a decimal, while
    // "a," and "5" get a space if the gap is wide enough.
    return rule_s(yc);
  }
  return plain();
}

std::optional<ClipRect> clip_of(const common::TextItem* it, const std::vector<common::TextItem>& items,
                                const std::vector<std::optional<ClipRect>>& clips) {
  // The clips run parallel to the items, so the pointer must point into this very vector; an index
  // past the clips means no clip.
  const std::size_t i = static_cast<std::size_t>(it - items.data());
  return i < clips.size() ? clips[i] : std::nullopt;
}

}  // namespace

// Grows each run from item j until a junction test breaks it, then starts the next run at the item
// that broke it, so each item lands in one run. Tests that end a run come before the space
// decision, except for the weight change and the column edge, which first leave the run its space.
std::vector<common::TextItem> merge_line_runs(const std::vector<LinePlan>& plans,
                                      const std::vector<std::optional<ClipRect>>& clips,
                                      const std::vector<common::TextItem>& items,
                                      const VerticalRules& rules) {
  std::vector<common::TextItem> out;
  out.reserve(items.size());
  const ColumnStarts column_starts(plans);
  const ColumnJunctions column_junctions(plans);
  for (std::size_t line = 0; line < plans.size(); ++line) {
    const LinePlan& L = plans[line];
    std::size_t j = 0;
    const std::size_t n = L.items.size();
    while (j < n) {
      const common::TextItem& start = *L.items[j];
      std::string buffer = L.texts[j];
      float left = start.x, right_raw = start.x + start.width;
      // R, the edge the next gap is measured from, uses the capped width, while left and right_raw
      // keep the full drawn extent.
      float R = start.x + capped_item_width(start);
      bool remapped = start.symbols_remapped;
      const Chain chain = chain_analysis(L, j);
      std::size_t k = j + 1;
      for (; k < n; ++k) {
        const common::TextItem& prev = *L.items[k - 1];
        const common::TextItem& next = *L.items[k];
        float gap;
        // Logical neighbours may lie apart on the page. Gap i sits between visual positions i and
        // i+1, so for positions 2 and 5 the gaps facing each other are 2 and 4, and the larger one
        // counts.
        if (L.right_to_left) {
          const std::size_t o1 = L.visual_order[k - 1], o2 = L.visual_order[k];
          auto at = [&](std::size_t i) { return i < L.gaps.size() ? std::optional<float>(L.gaps[i]) : std::nullopt; };
          if ((o1 > o2 ? o1 - o2 : o2 - o1) == 1) {
            gap = at(std::min(o1, o2)).value_or(0);
          } else {
            std::optional<float> g1 = o2 > o1 ? at(o1) : (o1 > 0 ? at(o1 - 1) : std::nullopt);
            std::optional<float> g2 = o2 > o1 ? (o2 > 0 ? at(o2 - 1) : std::nullopt) : at(o2);
            gap = g1 && g2 ? std::max(*g1, *g2) : g1 ? *g1 : g2 ? *g2 : 0;
          }
        } else {
          gap = next.x - R;
        }
        const bool u = small_caps_continuation(start, next, gap, buffer);
        const float fs = start.font_size;
        if (!u && std::fabs(next.font_size - fs) > 0.2f * fs) break;
        if (next.italic != start.italic || next.underline != start.underline ||
            next.strikethrough != start.strikethrough)
          break;
        if (!common::is_upright(start.rotation) || !common::is_upright(next.rotation)) break;
        if (next.measured_width != start.measured_width) break;
        // A bullet may stand further from its text: at size 10 up to 12 units, against 5
        // elsewhere.
        const float f = L.keep_content_order && is_bullet_glyph_text(buffer) ? 1.2f : 0.5f;
        if (gap > f * fs) break;
        // A padded gap alone is not enough: both items must start where other lines have items
        // too, or a loosely set line would be cut.
        if (!L.keep_content_order && !L.right_to_left && !u && padding_gap(buffer, next.text, gap, fs) &&
            column_starts.shared_by_other_lines(L.page, next.x, L.y, fs, line) &&
            column_starts.shared_by_other_lines(L.page, prev.x, L.y, fs, line))
          break;
        if (gap < -0.5f * fs && !L.keep_content_order && !is_mark_item(next)) break;
        if (items_in_separate_clips(prev, clip_of(&prev, items, clips), next, clip_of(&next, items, clips))) break;
        // A drawn column rule between the two: cells of a table, however close.
        if (!L.right_to_left && common::reduce_degrees(start.rotation) == 0.0f &&
            rules.between(L.page, prev.x + std::fmax(prev.width, 0.0f), next.x, start.y + 0.35f * fs))
          break;
        // Stacked numbers, such as the parts of a fraction, must not read as one. At size 10, a 5
        // wide digit that starts 3 to the left of the edge passes the overlap test above, but ends
        // the run here if its baseline is more than 3 away.
        if (!L.keep_content_order && std::fabs(next.y - start.y) > 0.3f * fs && gap < -0.5f * capped_item_width(next) &&
            all_digits(buffer) && all_digits(next.text))
          break;
        const bool bullet_start = L.keep_content_order && is_bullet_glyph_text(buffer) && !chars::is_blank(next.text);
        float threshold;
        // The chain's threshold holds only while the next item is still inside it; the junction
        // that leaves the chain is judged as usual.
        if (chain.on && k - 1 < chain.last) threshold = chain.threshold;
        else if (!L.word_gap_known) threshold = junction_factor(buffer, next) * fs;
        else threshold = std::max(std::min(prev.font_size, next.font_size), 1.0f) * L.word_gap_ratio;
        // A TeX bold face carries no bold flag: its name tells the weight,
        // and a bold term run in with its text ends its run all the same.
        const bool weight_changes =
            next.bold != start.bold ||
            (next.font != start.font && fonts::text_utils::is_tex_bold_extended_name(next.font) !=
                                            fonts::text_utils::is_tex_bold_extended_name(start.font));
        if (weight_changes) {
          if (separator_space(buffer, next, gap, threshold, u, bullet_start)) append_space(buffer);
          break;
        }
        if (!u && (bullet_start || gap > threshold)) append_space(buffer);
        // A right-aligned column's edge: the run ends here, with the space
        // the join would have set, so that where no table takes the two
        // apart the line reads as printed.
        if (!L.keep_content_order && !L.right_to_left && !u) {
          const float end = prev.x + std::fmax(prev.width, 0.0f);
          if (narrow_junction_gap(L.texts[k - 1], L.texts[k], next.x - end, fs) &&
              column_junctions.shared_by_other_lines(L.page, prev.x, end, next.x, L.y, fs, line))
            break;
        }
        buffer += L.texts[k];
        remapped = remapped || next.symbols_remapped;
        left = std::min(left, next.x);
        right_raw = std::max(right_raw, next.x + next.width);
        const float right = next.x + capped_item_width(next);
        // A mark must not pull the edge back inside its letter; otherwise the edge follows the
        // newest item.
        R = L.keep_content_order || is_mark_item(next) ? std::max(R, right) : right;
      }
      common::TextItem run = start;
      run.text = chars::remove_fffe(chars::normalize_presentation_forms(buffer));
      if (start.measured_width && !L.right_to_left) {
        run.x = start.x;
        run.width = R - start.x;
      } else {
        run.x = left;
        run.width = right_raw - left;
      }
      run.symbols_remapped = remapped;
      // The copy of the first item would otherwise pass its own baseline offset to the whole run.
      run.rise = 0;
      out.push_back(std::move(run));
      j = k;
    }
  }
  return out;
}

}  // namespace folioscan::extractor
