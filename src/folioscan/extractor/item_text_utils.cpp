// Join decisions, word-gap factors, line keys and line order of text items.
#include "folioscan/extractor/item_text_utils.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/item_predicates.h"
#include "folioscan/fonts/text_classes.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor {
namespace {

using common::TextItem;

// Gap ratios (gap / font size) that count, and how many make a measure.
constexpr float kMaxGapRatio = 3.0f;
// With fewer usable pairs than this, so on any list under nine items, the default factor stands.
constexpr std::size_t kMinGapRatios = 8;
constexpr float kTightGapRatio = 0.4f;
// A median ratio of 0.6 gives a factor of 0.93; one of 1.3 gives 2.015, which is cut to 2.
constexpr float kMedianScale = 1.55f;
constexpr float kMinFactor = 0.5f;
constexpr float kMaxFactor = 2.0f;

std::optional<char32_t> first_char(std::string_view t) {
  // Four bytes hold the longest UTF-8 sequence, so the head of the text is enough to find its
  // first character.
  auto c = fonts::text::decode_utf8(t.substr(0, std::min<std::size_t>(t.size(), 4)));
  if (c.empty()) return std::nullopt;
  return c.front();
}

std::optional<char32_t> last_char(std::string_view t) {
  if (t.empty()) return std::nullopt;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, so that only the last
  // character is decoded.
  std::size_t s = t.size() - 1;
  while (s > 0 && (static_cast<unsigned char>(t[s]) & 0xC0) == 0x80) --s;
  auto c = fonts::text::decode_utf8(t.substr(s));
  if (c.empty()) return std::nullopt;
  return c.back();
}

bool is_ascii_digit(std::optional<char32_t> c) { return c && *c >= '0' && *c <= '9'; }
bool is_one_of(std::optional<char32_t> c, std::u32string_view set) {
  return c && set.find(*c) != std::u32string_view::npos;
}
bool is_cjk(std::optional<char32_t> c) { return c && fonts::text_utils::is_cjk_char(*c); }

// Measures from the right edge of the left item to the left edge of the other, whichever comes
// first; an overlap is negative. Items at x 10 (width 20) and x 33 are 3 apart in either order.
float pair_gap(const TextItem& a, const TextItem& b) {
  return a.x <= b.x ? b.x - (a.x + a.width) : a.x - (b.x + b.width);
}

bool geometric_join(const TextItem& a, const TextItem& b, float f, std::optional<char32_t> last,
                    std::optional<char32_t> first) {
  const float fs = a.font_size;
  const float gap = pair_gap(a, b);
  // At size 10 only gaps from -10 to 30 go on to the finer tests.
  if (gap > 3 * fs || gap < -fs) return false;
  std::string_view ta = fonts::text_utils::trim_ws(a.text), tb = fonts::text_utils::trim_ws(b.text);
  const std::size_t na = fonts::text::char_count(ta), nb = fonts::text::char_count(tb);
  // For these fonts edges that touch almost exactly (a gap under 0.1 at size 10) do not prove a
  // join; the word count of the first item decides instead.
  if (!is_cjk(last_char(ta)) && !is_cjk(first_char(tb)) && gap >= 0 && gap < 0.01f * fs &&
      fonts::text_utils::starts_with_c0_or_c2(a.font)) {
    return fonts::text_utils::words(a.text).size() >= 3;
  }
  if (last && first) {
    // Parts of one number, such as "12," and "5" or "-" and "4", tolerate a wider gap: at size 10
    // anything below 3 joins. This must come before the general thresholds, which are mostly
    // tighter.
    const bool number = ((*last == ',' || is_ascii_digit(last)) && (is_ascii_digit(first) || is_one_of(first, U".%"))) ||
                        (*last == '.' && (is_ascii_digit(first) || is_one_of(first, U".%"))) ||
                        (is_one_of(last, U"+-") && is_ascii_digit(first));
    if (number) return gap > -fs && gap < 0.3f * fs;
  }
  float t = 0;
  // A factor above 0.2 was measured on a loosely set page, so a lone character is judged by
  // character width instead. When only b is single, a's mean width serves: width 30 over 5
  // characters gives a limit of 7.5.
  if (f > 0.2f) {
    if (na == 1) {
      t = 1.25f * a.width;
    } else if (nb == 1) {
      t = 1.25f * a.width / static_cast<float>(na);
    } else {
      t = f * fs;
    }
  } else if ((na == 1) != (nb == 1)) {
    t = 0.2f * fs;
  } else if (na == 1 && nb == 1) {
    // Reached by pairs the number test above let through, such as "%" before "5", which join below
    // 2.5 at size 10.
    const bool numeric = (is_ascii_digit(last) || is_one_of(last, U"%+,-.")) &&
                         (is_ascii_digit(first) || is_one_of(first, U"%,."));
    t = numeric ? 0.25f * fs : f * fs;
  } else {
    auto la = last_char(ta), fb = first_char(tb);
    const bool lower = na > 1 && nb > 1 && la && fb && fonts::text::is_lowercase(*la) && fonts::text::is_lowercase(*fb);
    t = lower ? 0.18f * fs : 0.15f * fs;
  }
  return gap < t;
}

// Without a usable width, a is taken to be 0.45 sizes wide per character: five characters at size
// 10 end 22.5 after a.x, and the limits are shares of that 4.5 unit.
bool estimated_join(const TextItem& a, const TextItem& b, std::optional<char32_t> last,
                    std::optional<char32_t> first) {
  const float w = kEstimatedCharWidth * a.font_size;
  const float gap = b.x - (a.x + static_cast<float>(fonts::text::char_count(a.text)) * w);
  if (gap > 6 * w) return false;
  float t = 0.5f * w;
  if (is_cjk(last) || is_cjk(first)) {
    t = 0.8f * w;
  } else if (last && first && fonts::text::is_letter(*last) && fonts::text::is_letter(*first)) {
    const bool lu = fonts::text::is_uppercase(*last), fu = fonts::text::is_uppercase(*first);
    const bool ll = fonts::text::is_lowercase(*last), fl = fonts::text::is_lowercase(*first);
    // Letters of the same case join below 3.6 at size 10. A capital after a small letter is taken
    // as a new word at any gap, while the remaining letter pairs get the strict 1.35.
    if ((lu && fu) || (ll && fl)) {
      t = 0.8f * w;
    } else if (ll && fu) {
      return false;
    } else {
      t = 0.3f * w;
    }
  }
  return gap < t;
}

}  // namespace

float effective_item_width(const TextItem& item) {
  if (item.width > 0) return item.width;
  // Half a size per character, not the 0.45 of the join estimate: four characters at size 10 count
  // as 20.
  return static_cast<float>(fonts::text::char_count(item.text)) * item.font_size * 0.5f;
}

bool joins_without_space(const TextItem& a, const TextItem& b, float f) {
  // A space already at the seam settles the question; the tests below see trimmed text and would
  // miss it.
  if ((!a.text.empty() && a.text.back() == ' ') || (!b.text.empty() && b.text.front() == ' ')) return false;
  const auto last = last_char(fonts::text_utils::trim_ws(a.text));
  const auto first = first_char(fonts::text_utils::trim_ws(b.text));
  // Closing punctuation attaches to the text before it whatever the gap, so this and the colon
  // rule come before any geometry.
  if (is_one_of(first, U"!'),.;?]}")) return true;
  if (last == U':' && first && (fonts::text::is_letter(*first) || fonts::text::is_numeric(*first))) return false;
  if (a.width > 0 && a.measured_width && extractor::is_upright_rotation(a.rotation) && extractor::is_upright_rotation(b.rotation)) {
    return geometric_join(a, b, f, last, first);
  }
  return estimated_join(a, b, last, first);
}

float gap_ratio_factor(const std::vector<TextItem>& items) {
  std::vector<float> ratios;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const TextItem& p = items[i - 1];
    const TextItem& c = items[i];
    if (is_cjk(last_char(fonts::text_utils::trim_ws(p.text))) || is_cjk(first_char(fonts::text_utils::trim_ws(c.text)))) continue;
    // Written as negated comparisons so that NaN is skipped along with zero, which would spoil the
    // division below.
    if (!(p.width > 0) || !(p.font_size > 0)) continue;
    const float ratio = pair_gap(p, c) / p.font_size;
    if (ratio >= 0 && ratio <= kMaxGapRatio) ratios.push_back(ratio);
  }
  if (ratios.size() < kMinGapRatios) return kDefaultWordGapFactor;
  common::sort_f32_asc(ratios);
  // The list is sorted, so the front is the smallest ratio: a single gap under 0.4 sizes is enough
  // to keep the default.
  if (ratios.front() < kTightGapRatio) return kDefaultWordGapFactor;
  return std::clamp(kMedianScale * ratios[ratios.size() / 2], kMinFactor, kMaxFactor);
}

float page_word_gap_factor(std::vector<TextItem>& items) {
  std::size_t candidates = 0, spaced = 0, single = 0;
  for (const auto& it : items) {
    std::string_view t = fonts::text_utils::trim_ws(it.text);
    // The size is in bytes, so a single three-byte character is a candidate too, though it can
    // never pass as letter-spaced.
    if (t.size() >= 3) {
      ++candidates;
      spaced += is_letter_spaced(it.text);
    }
    single += fonts::text::char_count(t) == 1;
  }
  // At least half of the candidates must be letter-spaced: of five, three.
  if (candidates >= 4 && 2 * spaced >= candidates) {
    const float f = gap_ratio_factor(items);
    for (auto& it : items) {
      if (fonts::text_utils::trim_ws(it.text).size() >= 3 && is_letter_spaced(it.text)) {
        // Only the text changes, "H e l l o" to "Hello"; x and width still cover the spaced word.
        it.text.erase(std::remove(it.text.begin(), it.text.end(), ' '), it.text.end());
      }
    }
    return f;
  }
  if (items.size() >= 10 && 2 * single >= items.size()) {
    const float f = gap_ratio_factor(items);
    // The measured factor is never below 0.5, so this test merely tells it from the default of
    // 0.1.
    if (f > kTightGapRatio) return f;
  }
  return kDefaultWordGapFactor;
}

bool is_letter_spaced(std::string_view text) {
  auto chars = fonts::text::decode_utf8(fonts::text_utils::trim_ws(text));
  if (chars.size() < 3) return false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Fails when an even position holds a space or an odd one does not: "a b" passes, "ab c" stops
    // at index 1.
    if ((i % 2 == 0) == (chars[i] == U' ')) return false;
  }
  return true;
}


float rotated_baseline(const common::TextItem& item) {
  // fmod keeps the sign, so -180 becomes 180 below and counts as upside down; an infinite rotation
  // yields NaN.
  float r = std::fmod(item.rotation, 360.0f);
  if (r < 0) r += 360.0f;
  if (std::isnan(r) || (r >= 135.0f && r <= 225.0f)) return item.y + item.height;
  return item.y;
}


// Taking off the rise puts a raised item back on its line: y 105 with rise 5 has key 100.
float line_key(const TextItem& item) { return extractor::rotated_baseline(item) - item.rise; }

void sort_items_by_line(std::vector<TextItem>& items) {
  common::stable_sort(items, [](const TextItem& a, const TextItem& b) {
    const float ka = line_key(a), kb = line_key(b);
    // There is no tolerance here: keys 100 and 100.01 are separate lines, and x decides only
    // between identical keys. The total order gives NaN a fixed place, which keeps the comparison
    // valid for sorting.
    if (common::total_order_key(ka) != common::total_order_key(kb)) return common::total_greater(ka, kb);
    return common::total_less(a.x, b.x);
  });
}

std::vector<float> supported_positions(const std::vector<float>& positions, const std::vector<const TextItem*>& items,
                                       float tolerance, std::size_t required) {
  // Sorted x values and a window search: the count for one position touches
  // only the items near it instead of every item.
  std::vector<float> xs;
  xs.reserve(items.size());
  for (const TextItem* it : items) xs.push_back(it->x);
  common::stable_sort(xs, [](float a, float b) { return common::total_less(a, b); });
  std::vector<float> out;
  for (float p : positions) {
    std::size_t n = 0;
    // A NaN position or tolerance counts no items, so the position survives only when required is
    // 0.
    if (!std::isnan(p) && !std::isnan(tolerance)) {
      // The window is wider than the test so that rounding of x - p cannot
      // leave out an item the exact test counts.
      const float reach = std::fabs(tolerance) * 2.0f + 1.0f;
      const auto from = std::lower_bound(xs.begin(), xs.end(), p - reach,
                                         [](float a, float b) { return common::total_less(a, b); });
      // The exact test is strict: with tolerance 3 the window reaches 7 to each side, but an item
      // exactly 3 away is not counted.
      for (auto x = from; x != xs.end() && !common::total_less(p + reach, *x); ++x) n += std::fabs(*x - p) < tolerance;
    }
    if (n >= required) out.push_back(p);
  }
  return out;
}

}  // namespace folioscan::extractor
