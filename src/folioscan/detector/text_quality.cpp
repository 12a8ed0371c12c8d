// Text-quality verdicts; see text_quality.h.
#include "folioscan/detector/text_quality.h"

#include <algorithm>
#include <cmath>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/fonts/utf8.h"  // Unicode letter and number properties

namespace folioscan::text_quality {
namespace {

using base::text::is_white_space;

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMiddleDot = 0x00B7;

// English letter frequencies in per cent, "a" to "z".
constexpr std::array<double, 26> kEnglishPercent = {8.2, 1.5, 2.8, 4.3, 12.7, 2.2, 2.0, 6.1, 7.0,
                                                    0.15, 0.8, 4.0, 2.4, 6.7, 7.5, 1.9, 0.1, 6.0,
                                                    6.3, 9.1, 2.8, 1.0, 2.4, 0.15, 2.0, 0.07};

// The letter-substitution test: below this many letters the frequencies say
// too little to judge.
constexpr std::uint64_t kMinLettersToJudge = 200;
// English prose keeps its vowel share well above this; a substitution that
// moves the vowels elsewhere falls below it.
constexpr double kMaxGarbledVowelShare = 0.3;
constexpr double kMaxSubstitutedEnglishSimilarity = 0.6;
constexpr double kMinSubstitutedShapeSimilarity = 0.9;
// With fewer letter pairs the case-flip share is noise.
constexpr std::uint64_t kMaxPairsIgnoringCaseFlips = 99;
constexpr double kMinCaseFlipShare = 0.1;

// Punctuation soup: judged only over this many counted characters; a run of
// more than kMaxKeptFillRun dots, underscores or middle dots is a leader or a
// fill line and not counted.
constexpr std::uint64_t kMinSymbolSoupChars = 50;
constexpr std::uint64_t kMaxKeptFillRun = 2;

// C1 controls: a text of at least kMinC1TextChars non-white characters with at
// least kMinC1Controls of them, one in kC1ShareDivisor or more.
constexpr std::uint64_t kMinC1TextChars = 5;
constexpr std::uint64_t kMinC1Controls = 2;
constexpr std::uint64_t kC1ShareDivisor = 20;
// Latin-1 soup: judged over at least this many non-white characters.
constexpr std::uint64_t kMinLatin1TextChars = 20;

// "$" glyphs: judged from this many "$" bytes on; more than this many between
// letters is enough whatever their share.
constexpr std::uint64_t kMinDollarBytes = 11;
constexpr std::uint64_t kEnoughDollarsBetweenLetters = 20;

// Private use in one item: a run longer than this, or private-use characters
// making half of more than kMaxPrivateUseTextChars characters (one alone is a
// symbol-font bullet).
constexpr std::uint64_t kMaxPrivateUseRun = 2;
constexpr std::uint64_t kMaxPrivateUseTextChars = 4;

// An item's U+FFFD count towards its page once it holds a run of this many or
// this many in all.
constexpr std::uint64_t kItemReplacementRun = 2;
constexpr std::uint64_t kItemReplacementCount = 3;
// Page tests over the qualifying U+FFFD, shares in parts per ten thousand of
// the page's non-white characters.
constexpr std::uint64_t kPer10kScale = 10000;
constexpr std::uint64_t kMaxShortPageChars = 80;
constexpr std::uint64_t kShortPageRun = 2;
constexpr std::uint64_t kManyReplacementItems = 3;
constexpr std::uint64_t kManyItemsPer10k = 250;
constexpr std::uint64_t kFewItemsMinChars = 12;
constexpr std::uint64_t kFewItemsPer10k = 500;
constexpr std::uint64_t kLongReplacementRun = 8;
constexpr std::uint64_t kLongRunPer10k = 250;

template <typename F>
void for_each_char(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    auto [c, len] = base::text::decode_at(text, i);
    f(c);
    i += len;
  }
}

constexpr bool is_ascii_lower(char32_t c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_upper(char32_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_letter(char32_t c) { return is_ascii_lower(c) || is_ascii_upper(c); }
constexpr bool is_ascii_letter_byte(char b) { return is_ascii_letter(static_cast<unsigned char>(b)); }
constexpr bool is_c1_control(char32_t c) { return c >= 0x80 && c <= 0x9F; }
constexpr bool is_latin1_supplement(char32_t c) { return c >= 0xA0 && c <= 0xFF; }
constexpr bool is_private_use(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}
constexpr bool is_accented_latin(char32_t c) { return (c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF); }
constexpr bool is_vowel(char32_t lower) {
  return lower == 'a' || lower == 'e' || lower == 'i' || lower == 'o' || lower == 'u';
}
// Characters that a table of symbols and rules is made of in Markdown.
constexpr bool is_markdown_mark(char32_t c) { return c == '#' || c == '*' || c == '-' || c == '|'; }
constexpr bool is_fill_char(char32_t c) { return c == '.' || c == '_' || c == kMiddleDot; }

// ASCII letters and digits, Alphabetic from U+00AA and Numeric from U+00B2 up.
bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= '0' && c <= '9');
  return folioscan::text::is_letter(c) || (c >= 0xB2 && folioscan::text::is_numeric(c));
}

std::uint64_t count_nonwhite(std::string_view text) {
  std::uint64_t n = 0;
  for_each_char(text, [&](char32_t c) { n += is_white_space(c) ? 0 : 1; });
  return n;
}

double cosine(const std::array<double, 26>& a, const std::array<double, 26>& b) {
  double dot = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    dot += a[i] * b[i];
    aa += a[i] * a[i];
    bb += b[i] * b[i];
  }
  return dot / (std::sqrt(aa) * std::sqrt(bb));
}

std::array<double, 26> sorted_descending(const std::array<double, 26>& v) {
  std::vector<double> sorted(v.begin(), v.end());
  common::sort_f64_desc(sorted);
  std::array<double, 26> out{};
  std::copy(sorted.begin(), sorted.end(), out.begin());
  return out;
}

// Private-use glyphs standing in for text: a run of them, or most of a short
// item's characters.
bool shows_private_use(std::string_view trimmed) {
  std::uint64_t n = 0, u = 0, run = 0, longest = 0;
  for_each_char(trimmed, [&](char32_t c) {
    if (!is_white_space(c)) ++n;
    if (is_private_use(c)) {
      ++u;
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
  });
  return u > 0 && (longest > kMaxPrivateUseRun || (2 * u >= n && u != 1 && n > kMaxPrivateUseTextChars));
}

bool c1_heavy(std::uint64_t chars, std::uint64_t c1) {
  return c1 >= kMinC1Controls && kC1ShareDivisor * c1 >= chars;
}

// One word of the item thick with C1 controls, where the item as a whole is not.
bool has_c1_word(std::string_view trimmed) {
  std::uint64_t chars = 0, c1 = 0;
  bool found = false;
  auto end_word = [&] {
    found = found || (chars >= kMinC1TextChars && c1_heavy(chars, c1));
    chars = c1 = 0;
  };
  for_each_char(trimmed, [&](char32_t c) {
    if (is_white_space(c)) {
      end_word();
      return;
    }
    ++chars;
    if (is_c1_control(c)) ++c1;
  });
  end_word();
  return found;
}

bool replacement_flags_page(const PageTextStats& s) {
  if (s.replacement_chars == 0 || s.nonwhite_chars == 0) return false;
  const std::uint64_t per10k = s.replacement_chars * kPer10kScale / s.nonwhite_chars;
  if (s.nonwhite_chars <= kMaxShortPageChars && s.longest_replacement_run >= kShortPageRun) return true;
  if (s.replacement_items >= kManyReplacementItems) return per10k >= kManyItemsPer10k;
  return (s.replacement_chars >= kFewItemsMinChars && per10k >= kFewItemsPer10k) ||
         (s.longest_replacement_run >= kLongReplacementRun && per10k >= kLongRunPer10k);
}

// The per-item tests, in order; true when the item alone flags its page.
bool item_flags_page(std::string_view trimmed) {
  return dollar_glyph_text(trimmed) || shows_private_use(trimmed) || looks_garbled(trimmed) ||
         has_c1_word(trimmed);
}

}  // namespace

void LetterStats::add_text(std::string_view text) {
  char32_t previous = 0;  // 0: the previous character was no ASCII letter
  for_each_char(text, [&](char32_t c) {
    if (is_ascii_letter(c)) {
      const char32_t lower = is_ascii_upper(c) ? c - 'A' + 'a' : c;
      ++letter_counts[lower - 'a'];
      ++letters;
      if (is_vowel(lower)) ++vowels;
      if (previous != 0) {
        ++letter_pairs;
        if (is_ascii_upper(c) && is_ascii_lower(previous)) ++case_flips;
      }
      previous = c;
      return;
    }
    previous = 0;
    if (c >= 0xAA && folioscan::text::is_letter(c)) {
      if (is_accented_latin(c)) {
        ++accented_latin;
      } else {
        ++other_script;
      }
    }
  });
}

double LetterStats::english_similarity() const {
  if (letters == 0) return 1.0;
  std::array<double, 26> f{};
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<double>(letter_counts[i]) / static_cast<double>(letters);
  return cosine(f, kEnglishPercent);
}

double LetterStats::shape_similarity() const {
  if (letters == 0) return 1.0;
  std::array<double, 26> f{};
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<double>(letter_counts[i]) / static_cast<double>(letters);
  return cosine(sorted_descending(f), sorted_descending(kEnglishPercent));
}

bool LetterStats::is_garbled() const {
  if (letters < kMinLettersToJudge) return false;
  if (other_script > letters + accented_latin) return false;
  if (static_cast<double>(vowels) / static_cast<double>(letters) > kMaxGarbledVowelShare) return false;
  const bool substitution =
      english_similarity() < kMaxSubstitutedEnglishSimilarity && shape_similarity() >= kMinSubstitutedShapeSimilarity;
  if (letter_pairs <= kMaxPairsIgnoringCaseFlips) return substitution;
  return static_cast<double>(case_flips) >= kMinCaseFlipShare * static_cast<double>(letter_pairs) || substitution;
}

ReplacementCharStats replacement_char_stats(std::string_view text) {
  ReplacementCharStats stats;
  std::uint64_t run = 0;
  for_each_char(text, [&](char32_t c) {
    if (c != kReplacementChar) {
      run = 0;
      return;
    }
    ++stats.count;
    stats.longest_run = std::max(stats.longest_run, ++run);
  });
  return stats;
}

bool dollar_glyph_text(std::string_view text) {
  std::uint64_t dollars = 0, between_letters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$') continue;
    ++dollars;
    if (i >= 1 && i + 1 < text.size() && is_ascii_letter_byte(text[i - 1]) && is_ascii_letter_byte(text[i + 1]))
      ++between_letters;
  }
  if (dollars < kMinDollarBytes) return false;
  return 2 * between_letters > dollars || between_letters > kEnoughDollarsBetweenLetters;
}

bool mostly_symbols(std::string_view text) {
  std::uint64_t alphanumeric = 0, other = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, len] = base::text::decode_at(text, i);
    // The run of characters equal to c.
    std::uint64_t run = 1;
    std::size_t next = i + len;
    while (next < text.size()) {
      const auto [d, dlen] = base::text::decode_at(text, next);
      if (d != c) break;
      ++run;
      next += dlen;
    }
    i = next;
    if (run > kMaxKeptFillRun && is_fill_char(c)) continue;
    if (is_white_space(c) || is_markdown_mark(c)) continue;
    (is_alphanumeric(c) ? alphanumeric : other) += run;
  }
  const std::uint64_t counted = alphanumeric + other;
  return counted >= kMinSymbolSoupChars && 2 * alphanumeric < counted;
}

bool looks_garbled(std::string_view text) {
  if (mostly_symbols(text)) return true;
  std::uint64_t nonwhite = 0, c1 = 0, latin1 = 0, ascii_letters = 0;
  for_each_char(text, [&](char32_t c) {
    if (is_white_space(c)) return;
    ++nonwhite;
    if (is_c1_control(c)) ++c1;
    if (is_latin1_supplement(c) && c != kMiddleDot) ++latin1;
    if (is_ascii_letter(c)) ++ascii_letters;
  });
  if (nonwhite < kMinC1TextChars) return false;
  if (c1_heavy(nonwhite, c1)) return true;
  if (nonwhite < kMinLatin1TextChars) return false;
  // Latin-1 supplement characters at least 40 % of the text, ASCII letters under a third.
  return 3 * ascii_letters < nonwhite && 5 * latin1 >= 2 * nonwhite;
}

bool shows_broken_encoding(std::string_view text) {
  if (replacement_char_stats(text).count > 0) return true;
  if (dollar_glyph_text(text)) return true;
  LetterStats stats;
  stats.add_text(text);
  return stats.is_garbled();
}

GarbledPages find_garbled_pages(std::span<const extractor::TextItem> items) {
  struct PageState {
    PageTextStats stats;
    bool flagged = false;
  };
  std::map<std::uint32_t, PageState> pages;
  for (const auto& item : items) {
    if (item.kind != extractor::TextItemKind::Text) continue;
    PageState& page = pages[item.page];
    page.stats.nonwhite_chars += count_nonwhite(item.text);
    page.stats.letters.add_text(item.text);
    // A flagged page keeps its verdict; its remaining counters are never read.
    if (page.flagged) continue;
    const std::string_view trimmed = base::text::trim_white_space(item.text);
    if (trimmed.empty()) continue;
    if (item_flags_page(trimmed)) {
      page.flagged = true;
      continue;
    }
    const ReplacementCharStats r = replacement_char_stats(trimmed);
    if (r.longest_run >= kItemReplacementRun || r.count >= kItemReplacementCount) {
      page.stats.replacement_chars += r.count;
      page.stats.replacement_items += 1;
      page.stats.longest_replacement_run = std::max(page.stats.longest_replacement_run, r.longest_run);
    }
  }

  GarbledPages out;
  for (auto& [number, page] : pages) {
    if (!page.flagged) page.flagged = replacement_flags_page(page.stats) || page.stats.letters.is_garbled();
    if (!page.flagged) continue;
    out.pages.push_back(number);
    out.classes[number].emplace_back(kSuspectedGarbledText);
  }
  out.any = !out.pages.empty();
  return out;
}

}  // namespace folioscan::text_quality
