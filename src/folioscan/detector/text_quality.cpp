// Text-quality verdicts; see text_quality.h.
#include "folioscan/detector/text_quality.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/fonts/utf8.h"  // Unicode letter and number properties

namespace folioscan::detector::text_quality {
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
// Letters are judged in words of at least this many: shorter runs are
// mostly the variables and indices of mathematics, which skew the letter
// profile of any language.
constexpr std::size_t kMinJudgedWordLetters = 3;
// A text with at least one accented Latin letter per this many ASCII letters
// is written in another Latin language (German, French, Spanish, ...), whose
// letter profile is not English to begin with.
constexpr std::uint64_t kLettersPerAccentedLatin = 100;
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

// The Markdown emphasis and script tags the converter writes; they are
// markup, neither letters nor symbols of the text.
constexpr std::array<std::string_view, 8> kMarkupTags = {"<sub>", "</sub>", "<sup>", "</sup>",
                                                         "<u>",   "</u>",   "<s>",   "</s>"};

std::size_t tag_at(std::string_view text, std::size_t at) {
  for (const std::string_view tag : kMarkupTags)
    if (text.substr(at, tag.size()) == tag) return tag.size();
  return 0;
}

// Called at every character of a text: the test of the first byte stays
// inline, the tag comparison runs only at a "<".
inline std::size_t markup_tag_at(std::string_view text, std::size_t at) {
  return text[at] == '<' ? tag_at(text, at) : 0;
}

template <typename F>
void for_each_char(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    auto [c, len] = base::text::decode_at(text, i);
    f(c);
    i += len;
  }
}

// Whether the text is all ASCII, eight bytes a step. ASCII text holds no C1
// control, Latin-1 letter, private-use character or U+FFFD, so most of the
// tests below have nothing to look for in it, and its bytes need no decoding.
bool is_ascii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & kHighBits) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

// The character at `at` and its length: in ASCII text the byte itself.
template <bool kAscii>
std::pair<char32_t, std::size_t> char_at(std::string_view text, std::size_t at) {
  if constexpr (kAscii) {
    return {static_cast<unsigned char>(text[at]), 1};
  } else {
    return base::text::decode_at(text, at);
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

// Operators, relations, arrows and the other signs of mathematical notation
// beyond ASCII: formulas are full of them and are no punctuation soup.
bool is_math_notation(char32_t c) {
  return c >= 0x80 && (u_charType(static_cast<UChar32>(c)) == U_MATH_SYMBOL || (c >= 0x2190 && c <= 0x23FF) ||
                       (c >= 0x25A0 && c <= 0x25FF) || (c >= 0x27C0 && c <= 0x2BFF) || (c >= 0x2032 && c <= 0x2037));
}

// ASCII letters and digits, Alphabetic from U+00AA and Numeric from U+00B2 up.
bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= '0' && c <= '9');
  return folioscan::fonts::text::is_letter(c) || (c >= 0xB2 && folioscan::fonts::text::is_numeric(c));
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

bool c1_heavy(std::uint64_t chars, std::uint64_t c1) {
  return c1 >= kMinC1Controls && kC1ShareDivisor * c1 >= chars;
}

// What the character tests of a text count, gathered in one decoding pass.
struct CharCensus {
  std::uint64_t nonwhite = 0;
  std::uint64_t c1 = 0;
  std::uint64_t latin1 = 0;  // Latin-1 supplement, the middle dot left out
  std::uint64_t ascii_letters = 0;
  std::uint64_t private_use = 0;
  std::uint64_t longest_private_use_run = 0;
  bool c1_word = false;  // one word of at least kMinC1TextChars thick with C1 controls
  ReplacementCharStats replacement;
};

CharCensus take_census(std::string_view text) {
  CharCensus s;
  std::uint64_t private_run = 0, replacement_run = 0, word_chars = 0, word_c1 = 0;
  const auto end_word = [&] {
    s.c1_word = s.c1_word || (word_chars >= kMinC1TextChars && c1_heavy(word_chars, word_c1));
    word_chars = word_c1 = 0;
  };
  for_each_char(text, [&](char32_t c) {
    if (is_private_use(c)) {
      ++s.private_use;
      s.longest_private_use_run = std::max(s.longest_private_use_run, ++private_run);
    } else {
      private_run = 0;
    }
    if (c == kReplacementChar) {
      ++s.replacement.count;
      s.replacement.longest_run = std::max(s.replacement.longest_run, ++replacement_run);
    } else {
      replacement_run = 0;
    }
    if (is_white_space(c)) {
      end_word();
      return;
    }
    ++s.nonwhite;
    ++word_chars;
    if (is_c1_control(c)) {
      ++s.c1;
      ++word_c1;
    }
    if (is_latin1_supplement(c) && c != kMiddleDot) ++s.latin1;
    if (is_ascii_letter(c)) ++s.ascii_letters;
  });
  end_word();
  return s;
}

// Private-use glyphs standing in for text: a run of them, or most of a short
// item's characters.
bool shows_private_use(const CharCensus& s) {
  const std::uint64_t n = s.nonwhite, u = s.private_use;
  return u > 0 && (s.longest_private_use_run > kMaxPrivateUseRun ||
                   (2 * u >= n && u != 1 && n > kMaxPrivateUseTextChars));
}

// Thick with C1 controls, or Latin-1 supplement characters at least 40 % of
// the text with ASCII letters under a third.
bool census_looks_garbled(const CharCensus& s) {
  if (s.nonwhite < kMinC1TextChars) return false;
  if (c1_heavy(s.nonwhite, s.c1)) return true;
  if (s.nonwhite < kMinLatin1TextChars) return false;
  return 3 * s.ascii_letters < s.nonwhite && 5 * s.latin1 >= 2 * s.nonwhite;
}

// Where a text has no white space at either end and how many non-white
// bytes it holds; none when a byte is not ASCII.
struct AsciiItem {
  std::string_view trimmed;
  std::uint64_t nonwhite = 0;
};

std::optional<AsciiItem> read_ascii_item(std::string_view text) {
  AsciiItem out;
  std::size_t first = text.size(), last_end = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) return std::nullopt;
    if (is_white_space(b)) continue;
    ++out.nonwhite;
    if (first == text.size()) first = i;
    last_end = i + 1;
  }
  out.trimmed = first == text.size() ? text.substr(0, 0) : text.substr(first, last_end - first);
  return out;
}

bool replacement_flags_page(const PageTextStats& s) {
  if (s.replacement_chars == 0 || s.nonwhite_chars == 0) return false;
  const std::uint64_t per10k = s.replacement_chars * kPer10kScale / s.nonwhite_chars;
  if (s.nonwhite_chars <= kMaxShortPageChars && s.longest_replacement_run >= kShortPageRun) return true;
  if (s.replacement_items >= kManyReplacementItems) return per10k >= kManyItemsPer10k;
  return (s.replacement_chars >= kFewItemsMinChars && per10k >= kFewItemsPer10k) ||
         (s.longest_replacement_run >= kLongReplacementRun && per10k >= kLongRunPer10k);
}


// How the symbol count takes an ASCII byte: passed over (white space and
// Markdown marks), a letter or digit, another sign, or apart (fill
// characters and "<", where a tag or a run may start).
enum class AsciiCount : std::uint8_t { Passed, Alphanumeric, Other, Apart };

constexpr std::array<AsciiCount, 128> kAsciiCounts = [] {
  std::array<AsciiCount, 128> out{};
  for (char32_t c = 0; c < 128; ++c) {
    if (is_fill_char(c) || c == '<') {
      out[c] = AsciiCount::Apart;
    } else if (is_white_space(c) || is_markdown_mark(c)) {
      out[c] = AsciiCount::Passed;
    } else if (is_ascii_letter(c) || (c >= '0' && c <= '9')) {
      out[c] = AsciiCount::Alphanumeric;
    } else {
      out[c] = AsciiCount::Other;
    }
  }
  return out;
}();

template <bool kAscii>
bool mostly_symbols_in(std::string_view text) {
  std::uint64_t alphanumeric = 0, other = 0;
  for (std::size_t i = 0; i < text.size();) {
    if constexpr (kAscii) {
      // Outside fill characters and "<" (where a tag may start inside the
      // run), a run counts as its characters one by one: no run to find.
      const AsciiCount count = kAsciiCounts[static_cast<unsigned char>(text[i]) & 0x7F];
      if (count != AsciiCount::Apart) {
        ++i;
        if (count == AsciiCount::Alphanumeric) ++alphanumeric;
        if (count == AsciiCount::Other) ++other;
        continue;
      }
    }
    if (const std::size_t tag = markup_tag_at(text, i)) {
      i += tag;
      continue;
    }
    const auto [c, len] = char_at<kAscii>(text, i);
    // The run of characters equal to c; a fill character's run may be
    // spaced out (". . . ." is a typeset leader as much as "....").
    std::uint64_t run = 1;
    std::size_t next = i + len;
    std::size_t end = next;
    while (next < text.size()) {
      auto [d, dlen] = char_at<kAscii>(text, next);
      std::size_t after = next + dlen;
      if (is_fill_char(c) && is_white_space(d) && after < text.size()) {
        std::tie(d, dlen) = char_at<kAscii>(text, after);
        after += dlen;
      }
      if (d != c) break;
      ++run;
      next = end = after;
    }
    i = end;
    if (run > kMaxKeptFillRun && is_fill_char(c)) continue;
    if (is_white_space(c) || is_markdown_mark(c) || is_math_notation(c)) continue;
    (is_alphanumeric(c) ? alphanumeric : other) += run;
  }
  const std::uint64_t counted = alphanumeric + other;
  return counted >= kMinSymbolSoupChars && 2 * alphanumeric < counted;
}

}  // namespace

void LetterStats::add_text(std::string_view text) {
  // Runs of ASCII letters, counted once they prove long enough to be words.
  const auto add_run = [&](std::string_view run) {
    if (run.size() < kMinJudgedWordLetters) return;
    for (std::size_t i = 0; i < run.size(); ++i) {
      const char32_t c = static_cast<unsigned char>(run[i]);
      const char32_t lower = is_ascii_upper(c) ? c - 'A' + 'a' : c;
      ++letter_counts[lower - 'a'];
      ++letters;
      if (is_vowel(lower)) ++vowels;
      if (i == 0) continue;
      ++letter_pairs;
      if (is_ascii_upper(c) && is_ascii_lower(static_cast<unsigned char>(run[i - 1]))) ++case_flips;
    }
  };
  std::size_t run_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_ascii_letter_byte(text[i])) {
      ++i;
      continue;
    }
    add_run(text.substr(run_start, i - run_start));
    if (const std::size_t tag = markup_tag_at(text, i)) {
      i += tag;
    } else {
      const auto [c, len] = base::text::decode_at(text, i);
      i += len;
      if (c >= 0xAA && folioscan::fonts::text::is_letter(c)) {
        if (is_accented_latin(c)) {
          ++accented_latin;
        } else {
          ++other_script;
        }
      }
    }
    run_start = i;
  }
  add_run(text.substr(run_start));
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
  const bool other_latin_language = accented_latin * kLettersPerAccentedLatin >= letters;
  const bool substitution = !other_latin_language && english_similarity() < kMaxSubstitutedEnglishSimilarity &&
                            shape_similarity() >= kMinSubstitutedShapeSimilarity;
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
  return is_ascii(text) ? mostly_symbols_in<true>(text) : mostly_symbols_in<false>(text);
}

bool looks_garbled(std::string_view text) {
  // ASCII text can only be punctuation soup: the census has nothing to find.
  if (is_ascii(text)) return mostly_symbols_in<true>(text);
  return mostly_symbols_in<false>(text) || census_looks_garbled(take_census(text));
}

bool shows_broken_encoding(std::string_view text) {
  // A glyph or two without a mapping (a big operator of a formula, an odd
  // symbol) loses those glyphs, not the page: the share decides, as it does
  // for a page's items. ASCII text holds no U+FFFD.
  if (!is_ascii(text)) {
    if (const ReplacementCharStats r = replacement_char_stats(text); r.count > 0) {
      const std::uint64_t nonwhite = count_nonwhite(text);
      if (nonwhite <= kMaxShortPageChars && r.longest_run >= kShortPageRun) return true;
      if (r.count * kPer10kScale / nonwhite >= kManyItemsPer10k) return true;
    }
  }
  return dollar_glyph_text(text);
}

bool letters_look_garbled(std::string_view text) {
  LetterStats stats;
  stats.add_text(text);
  return stats.is_garbled();
}

GarbledPages find_garbled_pages(std::span<const common::TextItem> items) {
  struct PageState {
    PageTextStats stats;
    bool flagged = false;
  };
  std::map<std::uint32_t, PageState> pages;
  for (const auto& item : items) {
    if (item.kind != common::TextItemKind::Text) continue;
    PageState& page = pages[item.page];
    // A flagged page keeps its verdict; its counters are never read.
    if (page.flagged) continue;
    // White space at either end counts for none of the statistics.
    if (const auto ascii = read_ascii_item(item.text)) {
      page.stats.nonwhite_chars += ascii->nonwhite;
      page.stats.letters.add_text(ascii->trimmed);
      // Of the item tests only these two can hold for ASCII text.
      if (!ascii->trimmed.empty() && (dollar_glyph_text(ascii->trimmed) || mostly_symbols_in<true>(ascii->trimmed)))
        page.flagged = true;
      continue;
    }
    const std::string_view trimmed = base::text::trim_white_space(item.text);
    const CharCensus census = take_census(trimmed);
    page.stats.nonwhite_chars += census.nonwhite;
    page.stats.letters.add_text(trimmed);
    if (trimmed.empty()) continue;
    if (dollar_glyph_text(trimmed) || shows_private_use(census) || census_looks_garbled(census) || census.c1_word ||
        mostly_symbols_in<false>(trimmed)) {
      page.flagged = true;
      continue;
    }
    const ReplacementCharStats& r = census.replacement;
    if (r.longest_run >= kItemReplacementRun || r.count >= kItemReplacementCount) {
      page.stats.replacement_chars += r.count;
      page.stats.replacement_items += 1;
      page.stats.longest_replacement_run = std::max(page.stats.longest_replacement_run, r.longest_run);
    }
  }

  GarbledPages out;
  for (auto& [number, page] : pages) {
    if (!page.flagged) page.flagged = replacement_flags_page(page.stats);
    if (!page.flagged) {
      if (page.stats.letters.is_garbled()) out.odd_letters.push_back(number);
      continue;
    }
    out.pages.push_back(number);
    out.classes[number].emplace_back(kSuspectedGarbledText);
  }
  out.any = !out.pages.empty();
  return out;
}

}  // namespace folioscan::detector::text_quality
