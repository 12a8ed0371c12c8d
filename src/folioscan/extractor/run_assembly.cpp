// Run assembly, stages 1 to 3: accents, lines, order within lines.
#include "folioscan/extractor/run_assembly.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/text/white_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/bidi_paragraph.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_routines.h"
#include "folioscan/extractor/line_grouping.h"
#include "folioscan/fonts/item_letters.h"

namespace folioscan::extractor {
namespace {

// Prepares a page's text items for merging into runs. assemble_text_runs first folds separate
// accent items into their letters, then groups the items into lines and makes a LinePlan for each.
// Lines with right-to-left characters are sorted by x, measured for word gaps and put through bidi
// reordering; other lines are sorted by x unless back_step finds that their content order should
// stand. The plans, ordered by page and height, go to merge_line_runs. Items may be removed or
// edited only in the accent step, because the later steps refer to them in place.
std::optional<char32_t> accent_mark(const common::TextItem& it) {
  // The spacing accents are the grave accent (one byte) and two-byte letters.
  const bool candidate = it.text == "`" || (it.text.size() == 2 && !chars::is_ascii(it.text));
  if (!candidate) return std::nullopt;
  auto t = chars::to_u32(it.text);
  if (t.size() != 1) return std::nullopt;
  // Each pair maps a spacing accent to its combining form, which is what chars::compose is given:
  // the acute 0xB4 becomes 0x301.
  static constexpr std::pair<char32_t, char32_t> kMarks[] = {
      {0x60, 0x300},    {0xA8, 0x308},    {0xAF, 0x304},    {0xB4, 0x301},    {0xB8, 0x327},
      {0x2C6, 0x302},   {0x2C7, 0x30C},   {0x2D8, 0x306},   {0x2D9, 0x307},   {0x2DA, 0x30A},
      {0x2DB, 0x328},   {0x2DC, 0x303},   {0x2DD, 0x30B}};
  for (auto [a, m] : kMarks)
    if (a == t[0]) return m;
  return std::nullopt;
}

bool plain_upright_ltr(const common::TextItem& it) {
  // The negated comparisons also turn away a NaN rotation or width.
  if (it.kind != common::TextItemKind::Text || !(it.rotation == 0) || !it.measured_width || !(it.width > 0)) return false;
  for (char32_t c : chars::to_u32(it.text))
    if (chars::is_rtl(c)) return false;
  return true;
}

// Tries each accent item against the item just before and just after it, and writes the composed
// letter into the better neighbour. Used accents are removed at the end, with clips kept in step.
// Masked items serve neither as accent nor as base, and a mask shorter than the items leaves the
// rest unmasked.
void compose_accents(std::vector<common::TextItem>& items, std::vector<std::optional<ClipRect>>& clips,
                     const std::vector<std::uint8_t>& mask) {
  const std::size_t n = items.size();
  auto masked = [&](std::size_t i) { return i < mask.size() && mask[i] != 0; };
  std::vector<bool> composed(n);
  bool any = false;
  for (std::size_t m = 0; m < n; ++m) {
    if (masked(m)) continue;
    auto mark = accent_mark(items[m]);
    if (!mark) continue;
    const common::TextItem& q = items[m];
    struct Choice {
      std::size_t c;
      std::size_t byte_start, byte_len;
      char32_t composed;
      float overlap;
    };
    std::optional<Choice> best;
    for (int dir = 0; dir < 2; ++dir) {
      const bool before = dir == 0;
      if (before ? m == 0 : m + 1 >= n) continue;
      const std::size_t c = before ? m - 1 : m + 1;
      const common::TextItem& it = items[c];
      // Refusing accents as bases also means that an item already marked for removal is not
      // edited.
      if (masked(c) || accent_mark(it) || it.page != q.page || !plain_upright_ltr(it) || !plain_upright_ltr(q)) continue;
      // The baselines may differ by at most 0.3 of the font size, which is 3 units at size 10.
      if (!(it.font_size > 0) || !(std::fabs(q.y - it.y) <= 0.3f * it.font_size)) continue;
      auto cps = chars::to_u32(it.text);
      std::size_t cnt = cps.size(), ws = 0;
      for (char32_t ch : cps) ws += base::text::is_white_space(ch);
      std::optional<std::size_t> base;
      // The base is the visible letter nearest the accent: the last one of the item before, or the
      // first one of the item after.
      if (before) {
        for (std::size_t k = cnt; k-- > 0;)
          if (!base::text::is_white_space(cps[k])) {
            base = k;
            break;
          }
      } else {
        for (std::size_t k = 0; k < cnt; ++k)
          if (!base::text::is_white_space(cps[k])) {
            base = k;
            break;
          }
      }
      if (!base) continue;
      // Counts the blanks between the base letter and the item edge that faces the accent; they
      // are stepped over when the letter is placed.
      const std::size_t k = before ? cnt - 1 - *base : *base;
      const float adv = it.monospace == 1 ? it.width / static_cast<float>(cnt) : 0.28f * it.font_size;
      const float rest = it.width - static_cast<float>(ws) * adv;
      if (!(rest > 0) || cnt == ws) continue;
      // Estimates the letter's box from the item's width. For "cafe " of width 24 at size 10, not
      // monospaced, the blank takes 2.8 and the four letters average 5.3, raised to the floor of
      // 6. The "e" then spans x + 15.2 to x + 21.2.
      const float cw = std::max(rest / static_cast<float>(cnt - ws), 0.6f * it.font_size);
      float left, right;
      if (before) {
        right = it.x + it.width - adv * static_cast<float>(k);
        left = right - cw;
      } else {
        left = it.x + adv * static_cast<float>(k);
        right = left + cw;
      }
      const float centre = q.x + 0.5f * q.width;
      // The accent's centre may miss the letter's box by a quarter of the accent's own width on
      // either side.
      if (!(left - 0.25f * q.width <= centre && centre <= right + 0.25f * q.width)) continue;
      char32_t b = cps[*base];
      // Dotless i and j are swapped for the plain letters, since Unicode composes accents with
      // those.
      if (b == 0x131) b = 'i';
      if (b == 0x237) b = 'j';
      auto comp = chars::compose(b, *mark);
      if (!comp) continue;
      const float overlap = std::max(0.0f, std::min(right, q.x + q.width) - std::max(left, q.x));
      // The strict comparison gives a tie to the item before, which is tried first.
      if (!best || overlap > best->overlap) {
        // The replacement works on bytes, so the offset is the encoded length of the letters ahead
        // of the base. The composed letter may be longer than the one it replaces; offsets stay
        // right because each accent decodes the text afresh.
        std::size_t start = 0;
        for (std::size_t j = 0; j < *base; ++j) start += chars::to_utf8(std::u32string(1, cps[j])).size();
        best = Choice{c, start, chars::to_utf8(std::u32string(1, cps[*base])).size(), *comp, overlap};
      }
    }
    if (!best) continue;
    items[best->c].text.replace(best->byte_start, best->byte_len, chars::to_utf8(std::u32string(1, best->composed)));
    composed[m] = true;
    any = true;
  }
  if (!any) return;
  std::vector<common::TextItem> kept;
  std::vector<std::optional<ClipRect>> kept_clips;
  for (std::size_t i = 0; i < n; ++i) {
    if (composed[i]) continue;
    if (i < clips.size()) kept_clips.push_back(clips[i]);
    kept.push_back(std::move(items[i]));
  }
  items = std::move(kept);
  clips = std::move(kept_clips);
}

// A line is right-to-left when such letters outnumber the others, CJK letters being left out of
// the count. Failing that, on a page where right-to-left letters dominate, the outer letters
// decide: a line of 3 Hebrew and 5 Latin letters still qualifies if its leftmost item starts, or
// its rightmost item ends, with a Hebrew one.
bool line_is_right_to_left(const std::vector<const common::TextItem*>& line, bool page_dominant) {
  std::size_t rtl = 0, other = 0;
  bool any_rtl = false;
  for (auto* it : line)
    for (char32_t c : chars::to_u32(it->text)) {
      any_rtl = any_rtl || chars::is_rtl(c);
      if (!chars::is_plain_letter(c)) continue;
      if (chars::is_rtl(c)) ++rtl;
      else if (!chars::is_cjk(c)) ++other;
    }
  if (rtl > 0 && other < rtl) return true;
  if (!page_dominant || !any_rtl) return false;
  const common::TextItem* leftmost = nullptr;
  const common::TextItem* rightmost = nullptr;
  for (auto* it : line) {
    if (!fonts::text_utils::has_plain_letter(*it)) continue;
    if (!leftmost || it->x < leftmost->x) leftmost = it;
    if (!rightmost || !(it->x + it->width < rightmost->x + rightmost->width)) rightmost = it;
  }
  // The line has right-to-left characters but no item with a plain letter, so the page's direction
  // decides.
  if (!leftmost) return true;
  auto f = chars::to_u32(leftmost->text);
  auto l = chars::to_u32(rightmost->text);
  char32_t first = 0, last = 0;
  for (char32_t c : f)
    if (chars::is_plain_letter(c)) {
      first = c;
      break;
    }
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    if (chars::is_plain_letter(*it)) {
      last = *it;
      break;
    }
  return chars::is_rtl(first) || chars::is_rtl(last);
}

// Sorts by x but keeps marks with their letter. A mark that starts inside the anchor's extent
// takes the anchor's key: with an anchor at 100 of width 10, a mark at 107 sorts as 100 and stays
// ahead of an item at 105. This relies on equal keys keeping their order.
void sort_anchored(std::vector<const common::TextItem*>& v) {
  if (v.empty()) return;
  std::vector<std::pair<float, const common::TextItem*>> keyed;
  std::size_t anchor = 0;
  keyed.emplace_back(v[0]->x, v[0]);
  for (std::size_t i = 1; i < v.size(); ++i) {
    const common::TextItem* a = v[anchor];
    const float lo = std::min(a->x, a->x + a->width), hi = std::max(a->x, a->x + a->width);
    if (is_mark_item(*v[i]) && lo <= v[i]->x && v[i]->x < hi) {
      keyed.emplace_back(keyed[anchor].first, v[i]);
    } else {
      keyed.emplace_back(v[i]->x, v[i]);
      anchor = i;
    }
  }
  common::sort_f32_keyed_asc(keyed);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = keyed[i].second;
}

// Accepts digits with separators, such as "12:30" or "1,5". At least one digit is needed, and a
// blank or a sign makes it fail, as the text is not trimmed.
bool is_number_token(std::string_view t) {
  bool digit = false;
  for (char32_t c : chars::to_u32(t)) {
    if (chars::is_digit(c)) digit = true;
    else if (!(c == ',' || c == '.' || c == '/' || c == ':' || c == 0x66B || c == 0x66C)) return false;
  }
  return digit;
}

bool number_part(const common::TextItem& it) {
  if (is_number_token(it.text)) return true;
  auto t = chars::to_u32(chars::trim(it.text));
  if (t.empty()) return false;
  for (char32_t c : t)
    if (!(c == ',' || c == '.' || c == '/' || c == ':' || c == 0x66B || c == 0x66C)) return false;
  return true;
}

bool gap_pair_counts(const common::TextItem& a, const common::TextItem& b) {
  if (is_mark_item(a) || is_mark_item(b)) return false;
  // Gaps inside a number say nothing about word spacing. "1" followed by "," is skipped because
  // one of the two is a number token; two bare separators still count.
  return !(number_part(a) && number_part(b) && (is_number_token(a.text) || is_number_token(b.text)));
}

// Looks for a word-gap threshold in lines drawn mostly one character per item: at least 4 items,
// 70 percent of them single characters. plan.gaps must already be filled, with gaps[k] lying
// between s[k] and s[k + 1].
void gap_statistics(LinePlan& plan, const std::vector<const common::TextItem*>& s) {
  const std::size_t cnt = s.size();
  std::size_t singles = 0;
  for (auto* it : s) singles += chars::char_count(chars::trim(it->text)) == 1;
  plan.word_gap_known = false;
  if (cnt < 4 || 10 * singles < 7 * cnt) return;
  std::vector<float> ratios;
  for (std::size_t k = 0; k + 1 < cnt; ++k)
    if (gap_pair_counts(*s[k], *s[k + 1]))
      ratios.push_back(plan.gaps[k] / std::max(std::min(s[k]->font_size, s[k + 1]->font_size), 1.0f));
  if (ratios.size() < 3) return;
  common::sort_f32_asc(ratios);
  const std::size_t r = ratios.size();
  std::vector<double> prefix(r + 1, 0);
  for (std::size_t i = 0; i < r; ++i) prefix[i + 1] = prefix[i] + ratios[i];
  float best_score = -1, lo_b = 0, hi_b = 0;
  // Tries each split of the sorted ratios into small and large gaps, and scores it by both group
  // sizes times the squared distance of their means. For 0.02, 0.04, 0.30 the split after two wins
  // with means 0.03 and 0.30, giving a threshold of 0.165.
  for (std::size_t sp = 1; sp < r; ++sp) {
    const float lo = static_cast<float>(prefix[sp] / static_cast<double>(sp));
    const float hi = static_cast<float>((prefix[r] - prefix[sp]) / static_cast<double>(r - sp));
    const float score = static_cast<float>(sp) * static_cast<float>(r - sp) * (hi - lo) * (hi - lo);
    if (best_score < 0 || score > best_score) best_score = score, lo_b = lo, hi_b = hi;
  }
  if (hi_b >= 0.2f && hi_b - lo_b >= 0.12f) {
    plan.word_gap_known = true;
    plan.word_gap_ratio = (lo_b + hi_b) / 2;
  } else {
    // Without two clear groups, a line whose gaps are tight up to the upper quartile is taken as
    // one word, and the infinite ratio means that no gap can reach the threshold.
    plan.word_gap_known = ratios[3 * r / 4] <= 0.13f;
    plan.word_gap_ratio = std::numeric_limits<float>::infinity();
  }
}

float width_for_order(const common::TextItem& it) { return it.measured_width ? capped_item_width(it) : it.width; }

bool has_break_near_start(std::string_view text) {
  auto t = chars::to_u32(text);
  std::size_t i = 0;
  while (i < t.size() && base::text::is_white_space(t[i])) ++i;
  for (std::size_t k = 0; k < 24 && i + k < t.size(); ++k)
    if (t[i + k] == '-' || base::text::is_white_space(t[i + k])) return true;
  return false;
}

// Tells whether a line's content order should stand although it steps back in x. The line must
// hold tagged content, near-uniform font sizes, at least two non-blank items and few math signs,
// and must be compact. Then some item must start left of its predecessor, overlap it, and look
// like a continuation. A false result lets the caller sort by x.
bool back_step(const std::vector<const common::TextItem*>& p) {
  const common::TextItem* ref = nullptr;
  for (auto* it : p)
    if (!chars::is_blank(it->text)) {
      ref = it;
      break;
    }
  if (!ref) return false;
  if (std::none_of(p.begin(), p.end(), [](const common::TextItem* it) { return it->mcid.has_value(); })) return false;
  std::size_t filled = 0, inked = 0, math = 0;
  float m = ref->font_size;
  for (auto* it : p) {
    if (std::fabs(it->font_size - ref->font_size) > 0.25f * ref->font_size) return false;
    filled += !chars::is_blank(it->text);
    for (char32_t c : chars::to_u32(it->text)) {
      if (base::text::is_white_space(c)) continue;
      ++inked;
      if (std::u32string_view(U"*+<=>[]^_{|}\u02C6").find(c) != std::u32string_view::npos) ++math;
    }
    if (!std::isnan(it->font_size)) m = std::max(m, it->font_size);
  }
  // Up to a quarter of the visible characters may be math signs: 2 of 8 pass, 3 of 8 do not.
  if (filled < 2 || (inked > 0 && 4 * math > inked)) return false;
  // The compactness check needs x order, while the search for a step below needs p in content
  // order, hence the copy.
  std::vector<const common::TextItem*> sorted = p;
  common::stable_sort(sorted, [](const common::TextItem* a, const common::TextItem* b) { return common::total_less(a->x, b->x); });
  float r = sorted[0]->x + width_for_order(*sorted[0]);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    // At a font size of 10, a gap over 25 here or a total span over 360 below rules the line out.
    if (sorted[i]->x - r > 2.5f * m) return false;
    r = std::max(r, sorted[i]->x + width_for_order(*sorted[i]));
  }
  if (r - sorted[0]->x > 36 * m) return false;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    const common::TextItem& a = *p[i];
    const common::TextItem& b = *p[i + 1];
    const float P = std::max(a.font_size, b.font_size), Q = 0.25f * P;
    // At size 12, Q is 3. With a at 100 and b at 90 of width 40, b starts before 97 and ends at
    // 130, past 103, so this is a step back.
    if (!(a.x - Q > b.x && b.x + width_for_order(b) > a.x + Q)) continue;
    bool near = false;
    // Searches a and up to three items before it for a short word of at most 4 letters that starts
    // near b, from half a font size left of it to four sizes right.
    for (std::size_t k = 0; k < 4 && k <= i; ++k) {
      const common::TextItem& c = *p[i - k];
      auto t = chars::to_u32(chars::trim(c.text));
      if (t.empty() || t.size() > 4 || !std::all_of(t.begin(), t.end(), chars::is_letter)) continue;
      if (c.x >= b.x - 0.5f * P && c.x <= b.x + 4 * P) {
        near = true;
        break;
      }
    }
    auto bt = chars::to_u32(b.text);
    std::size_t s = 0;
    while (s < bt.size() && base::text::is_white_space(bt[s])) ++s;
    const bool lower = s < bt.size() && chars::is_lowercase(bt[s]);
    const bool brk = has_break_near_start(b.text);
    bool bullet = false;
    // Takes the first bullet in the window that lies no more than three font sizes left of b. It
    // counts when the last non-blank item after it, up to a, has at most 8 characters; a itself
    // being the bullet does not count.
    const std::size_t from = i >= kMaxLineLookback ? i - kMaxLineLookback : 0;
    for (std::size_t k = from; k <= i; ++k) {
      if (!is_bullet_glyph_text(p[k]->text) || !(p[k]->x + 3 * P >= b.x)) continue;
      if (k < i) {
        for (std::size_t j = i; j > k; --j) {
          if (chars::is_blank(p[j]->text)) continue;
          bullet = chars::char_count(chars::trim(p[j]->text)) <= 8;
          break;
        }
      }
      break;
    }
    if (brk && ((near && lower) || bullet)) return true;
  }
  return false;
}

}  // namespace

// Reins in measured widths that are implausible for text with spaces. "a b" of width 60 at size 10
// averages 20 per character, above 8.5, so 0.6 of the size per character is used instead, giving
// 18. Text with CJK characters keeps its width, as those are naturally wide.
float capped_item_width(const common::TextItem& it) {
  if (!it.measured_width || !(it.width > 0) || !(it.font_size > 0)) return it.width;
  bool space = false;
  std::size_t cnt = 0;
  // Run merging asks this again and again of the same items: an ASCII text
  // (which holds no CJK) is counted in place.
  if (chars::is_ascii(it.text)) {
    space = it.text.find(' ') != std::string::npos;
    cnt = it.text.size();
  } else {
    for (char32_t c : chars::to_u32(it.text)) {
      if (chars::is_cjk(c)) return it.width;
      space = space || c == 0x20;
      ++cnt;
    }
  }
  if (!space || cnt == 0) return it.width;
  if (it.width / static_cast<float>(cnt) > 0.85f * it.font_size) return 0.6f * it.font_size * static_cast<float>(cnt);
  return it.width;
}

bool is_mark_item(const common::TextItem& it) {
  auto t = chars::to_u32(chars::trim(it.text));
  if (t.empty() || t.size() > 2 || it.kind != common::TextItemKind::Text) return false;
  // A glyph with practically no width counts as a mark even if its character is not a combining
  // one.
  if (it.measured_width && std::fabs(it.width) <= 0.01f * std::fabs(it.font_size)) return true;
  return std::all_of(t.begin(), t.end(), chars::is_combining);
}

bool is_bullet_glyph_text(std::string_view text) {
  const std::string_view trimmed = chars::trim(text);
  // One code point takes at most 4 bytes in UTF-8, so longer text is ruled out without decoding.
  if (trimmed.size() > 4) return false;
  auto t = chars::to_u32(trimmed);
  return t.size() == 1 && (t[0] == 0x2022 || t[0] == 0x25CB || t[0] == 0x25CF || t[0] == 0x25E6);
}

std::vector<common::TextItem> assemble_text_runs(std::vector<common::TextItem> items, std::vector<std::optional<ClipRect>> clips,
                                         bool use_bidi_text, const std::vector<std::uint8_t>& mask,
                                         const VerticalRules& rules) {
  if (items.empty()) return items;
  compose_accents(items, clips, mask);
  clips.resize(std::min(clips.size(), items.size()));
  // Grouping comes after the accent step, since removing items later would make the indices in
  // lines wrong.
  auto lines = group_items_into_lines(items);
  std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> letters;  // page -> (rtl, other)
  std::vector<bool> has_rtl(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const common::TextItem& it = items[i];
    auto& e = letters[it.page];
    // ASCII holds no right-to-left characters, so has_rtl stays false and just the other letters
    // are counted.
    if (chars::is_ascii(it.text)) {
      for (char c : it.text) e.second += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      continue;
    }
    for (char32_t c : chars::to_u32(it.text)) {
      has_rtl[i] = has_rtl[i] || chars::is_rtl(c);
      if (!chars::is_plain_letter(c)) continue;
      if (chars::is_rtl(c)) ++e.first;
      else if (!chars::is_cjk(c)) ++e.second;
    }
  }
  std::vector<LinePlan> plans;
  plans.reserve(lines.size());
  auto item_lines = item_lines_from_groups(lines, items);
  for (std::size_t g = 0; g < lines.size(); ++g) {
    LinePlan plan;
    plan.items = std::move(item_lines[g].items);
    plan.page = item_lines[g].page;
    plan.y = item_lines[g].y;
    bool rtl = false;
    for (std::size_t i : lines[g]) rtl = rtl || has_rtl[i];
    if (rtl) {
      auto l = letters.find(plan.page);
      const bool dominant = l != letters.end() && l->second.first > l->second.second;
      const bool base_rtl = line_is_right_to_left(plan.items, dominant);
      // Sorting comes first because the gaps below are measured between neighbours in x.
      sort_anchored(plan.items);
      const auto& s = plan.items;
      float r = s[0]->x + capped_item_width(*s[0]);
      for (std::size_t k = 1; k < s.size(); ++k) {
        plan.gaps.push_back(s[k]->x - r);
        const float right = s[k]->x + capped_item_width(*s[k]);
        // A mark must not pull the right edge back. After a letter ending at 110 and a zero-width
        // mark at 104, an item at 112 gets a gap of 2 and not 8.
        r = is_mark_item(*s[k]) ? std::max(r, right) : right;
      }
      gap_statistics(plan, s);
      auto runs = bidi::reorder_line_items(bidi::line_elements(s, use_bidi_text, base_rtl), base_rtl);
      std::vector<const common::TextItem*> ordered;
      for (const auto& run : runs) {
        ordered.push_back(s[run.first]);
        // plan.gaps stays in x order while the items are reordered, so visual_order records each
        // item's place in the sorted line.
        plan.visual_order.push_back(run.first);
      }
      // s refers to plan.items, so the texts must be made before that list is replaced, and the
      // loop above must finish with runs before they are moved away.
      plan.texts = line_texts(std::move(runs), s, use_bidi_text);
      plan.items = std::move(ordered);
      plan.right_to_left = true;
    } else {
      // back_step has to see the items before sort_anchored changes their order. Lines of fewer
      // than 3 items are simply sorted.
      plan.keep_content_order = plan.items.size() >= 3 && back_step(plan.items);
      if (!plan.keep_content_order) sort_anchored(plan.items);
      for (auto* it : plan.items) plan.texts.push_back(it->text);
    }
    plans.push_back(std::move(plan));
  }
  // Pages ascend and y descends, so the top line comes first in PDF coordinates; lines at equal
  // height keep their grouping order.
  common::stable_sort(plans, [](const LinePlan& a, const LinePlan& b) {
    if (a.page != b.page) return a.page < b.page;
    return common::total_greater(a.y, b.y);
  });
  return merge_line_runs(plans, clips, items, rules);
}

}  // namespace folioscan::extractor
