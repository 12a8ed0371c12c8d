// Text-quality verdicts: cheap statistics that tell extracted text which is
// present but useless (letters substituted for one another, U+FFFD, C1 controls,
// runs of Latin-1 accented letters, private-use characters, "$" glyphs between
// letters, punctuation soup) from ordinary text, so that the page classification
// can send such pages to OCR instead of trusting their text.
//
// Everything here is a pure function of its input: nothing is kept between
// calls, nothing is logged and nothing fails. Every pass is linear in the text.
// Texts are UTF-8; an ill-formed byte is read as U+FFFD, so it counts as the
// broken encoding it is.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::detector::text_quality {

// The class word a page gets when its text looks garbled.
inline constexpr std::string_view kSuspectedGarbledText = "suspected_garbled_text";

// Letter statistics of a text, for the letter-substitution test. ASCII
// letters count only in runs of three or more (words, not the variables and
// indices of formulas); the converter's script and emphasis tags are skipped.
struct LetterStats {
  std::array<std::uint32_t, 26> letter_counts{};  // ASCII letters case folded, "a" first
  std::uint64_t letters = 0;                      // ASCII letters
  std::uint64_t vowels = 0;                       // a, e, i, o, u in either case
  std::uint64_t accented_latin = 0;               // alphabetic, U+00C0..U+024F or U+1E00..U+1EFF
  std::uint64_t other_script = 0;                 // alphabetic from U+00AA up, outside those ranges
  std::uint64_t letter_pairs = 0;                 // ASCII letters right after an ASCII letter
  std::uint64_t case_flips = 0;                   // uppercase right after a lowercase ASCII letter

  void add_text(std::string_view text);
  // Enough Latin letters, few vowels, and a frequency profile whose shape is
  // English while its letters are not (or frequent lower-to-upper case flips).
  // A text with accented letters is another Latin language: its profile is
  // no substitution of English.
  bool is_garbled() const;
  // Cosine of the letter frequencies against English letter by letter (1 when
  // there are no letters).
  double english_similarity() const;
  // The same cosine with both frequency vectors sorted by value: the shape of
  // the distribution, whichever letters carry it (1 when there are no letters).
  double shape_similarity() const;
};

// Per-page counters while the document-wide verdict runs.
struct PageTextStats {
  std::uint64_t nonwhite_chars = 0;
  std::uint64_t replacement_chars = 0;  // only from items with enough U+FFFD
  std::uint64_t replacement_items = 0;
  std::uint64_t longest_replacement_run = 0;
  LetterStats letters;
};

// The document-wide verdict: flagged pages (numbers from 1, ascending) and their
// class words. A page is flagged only on evidence from its glyphs (U+FFFD,
// private-use and C1 codes, Latin-1 soup, "$" glyphs, punctuation soup): odd
// letter sequences alone are also what test data, codes and foreign words
// look like, so a page whose only sign is its letter statistics keeps its
// text and is listed as possibly garbled.
struct GarbledPages {
  std::vector<std::uint32_t> pages;
  std::map<std::uint32_t, std::vector<std::string>> classes;
  bool any = false;
  std::vector<std::uint32_t> odd_letters;  // pages possibly garbled: ascending, none of them in `pages`
};

struct ReplacementCharStats {
  std::uint64_t count = 0;
  std::uint64_t longest_run = 0;  // consecutive U+FFFD with nothing between
};

// Over the document's items in extraction order; only text runs are read.
GarbledPages find_garbled_pages(std::span<const common::TextItem> items);

// Verdicts over one text (the converter gives them a page's Markdown).
bool looks_garbled(std::string_view text);
// U+FFFD in a share that loses the text, or "$" glyphs.
bool shows_broken_encoding(std::string_view text);
// Only the letter statistics: English in shape but not in letters, or
// frequent case flips. No evidence of broken glyphs on its own.
bool letters_look_garbled(std::string_view text);
// Punctuation soup: more other characters than letters and digits, dot leaders
// (spaced ones too), fill lines, Markdown marks and tags and mathematical
// notation set aside.
bool mostly_symbols(std::string_view text);

ReplacementCharStats replacement_char_stats(std::string_view text);
// Many "$" bytes, most of them between letters: a font whose glyphs all decode
// to "$".
bool dollar_glyph_text(std::string_view text);

}  // namespace folioscan::detector::text_quality
