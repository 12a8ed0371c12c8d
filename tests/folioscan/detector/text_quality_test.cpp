// The text-quality verdicts: letter substitution, replacement characters, C1
// controls, Latin-1 and private-use runs, "$" glyphs and punctuation soup.
#include "folioscan/detector/text_quality.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/text/utf8.h"

namespace folioscan::detector::text_quality {
namespace {

using common::TextItem;
using common::TextItemKind;

// Lets the tables name characters by code point, so that the encoded bytes need not be written by
// hand.
std::string utf8(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) base::text::append_utf8(out, c);
  return out;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Ordinary English prose of about 500 letters.
constexpr std::string_view kProse =
    "The river ran slowly past the old mill, and the children who lived in the village would walk along its "
    "banks every morning on their way to school. In the spring the water rose and covered the lower fields, "
    "so the farmers moved their sheep to the hills and waited for the floods to pass. Nobody remembered when "
    "the mill had last turned, but the story went that a miller once ground enough flour there to feed the "
    "whole valley through a long and bitter winter. Visitors came in the summer to paint the bridge and to "
    "eat at the small inn beside the church, where the owner told the same stories about the mill to anyone "
    "willing to listen.";

// Every letter moved three places on, case kept: a font whose code map is off by a
// fixed amount.
std::string shifted(std::string_view text) {
  // Works on ASCII letters only; spaces and punctuation stay, so word lengths are those of the
  // original text.
  std::string out(text);
  for (char& c : out) {
    // The remainder wraps the end of the alphabet: x is letter 23, and (23 + 3) % 26 = 0 gives a.
    // A shifted small letter is still small, so the test for capitals below cannot move it a
    // second time.
    if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 3) % 26);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 3) % 26);
  }
  return out;
}

// Starts from empty counters, so the result describes this text alone.
LetterStats stats_of(std::string_view text) {
  LetterStats s;
  s.add_text(text);
  return s;
}

// Items are text unless a test says otherwise, because find_garbled_pages skips the other kinds.
TextItem item(std::uint32_t page, std::string text, TextItemKind kind = TextItemKind::Text) {
  TextItem it;
  it.page = page;
  it.text = std::move(text);
  it.kind = kind;
  return it;
}

// Letters-free filler of a given number of non-white characters.
std::string digits(std::size_t n) { return std::string(n, '7'); }

// One row of a table of texts and the verdict each should get.
struct TextCase {
  // Names the row in the failure message, since the texts themselves are long or hard to print.
  const char* what;
  std::string text;
  bool want;
};

// Takes the verdict as a plain function pointer, so one table form serves all tests that judge a
// single string. Failures do not stop the loop, and each wrong row is reported.
void expect_verdicts(const std::vector<TextCase>& cases, bool (*verdict)(std::string_view)) {
  for (const auto& c : cases) EXPECT_EQ(verdict(c.text), c.want) << c.what;
}

TEST(LetterStats, CountsLettersPairsFlipsAndScripts) {
  struct Case {
    std::string text;
    std::uint64_t letters, vowels, pairs, flips, accented, other;
  };
  // Only runs of three or more ASCII letters count, and pairs are taken inside a run. In "abc1Def
  // a-b" the runs abc and Def give 6 letters and 2 pairs each, while the lone a and b are left
  // out. A flip is a small letter followed by a capital, as the bC in "abC". y is no vowel, so
  // "AEIOUy" has 5.
  const std::vector<Case> cases = {
      {"", 0, 0, 0, 0, 0, 0},
      {"abC", 3, 1, 2, 1, 0, 0},
      {"Abc", 3, 1, 2, 0, 0, 0},  // upper then lower is no flip
      {"ABC", 3, 1, 2, 0, 0, 0},
      {"abc1Def a-b", 6, 2, 4, 0, 0, 0},  // digits, spaces and dashes break words
      {"AEIOUy", 6, 5, 5, 0, 0, 0},
      {utf8(U"abc\u00E9Bcd"), 6, 1, 4, 0, 1, 0},  // an accented letter breaks the word too
      // Runs under three letters are the variables and indices of formulas.
      {"x + y = n Zn dim", 3, 1, 2, 0, 0, 0},
      // Script tags are markup: "sub" is no word of the text.
      {"C<sub>n</sub> dim<sup>k</sup>", 3, 1, 2, 0, 0, 0},
      {utf8(U"\u00C0\u024F\u1E9E\u1EFF"), 0, 0, 0, 0, 4, 0},
      {utf8(U"\u00AA\u0250\u03A9\u0416\u4E2D"), 0, 0, 0, 0, 0, 5},
      {utf8(U"\u00BF\u00B2\u00D7\u2013"), 0, 0, 0, 0, 0, 0},  // no letters
  };
  for (const auto& c : cases) {
    const LetterStats s = stats_of(c.text);
    EXPECT_EQ(s.letters, c.letters) << c.text;
    EXPECT_EQ(s.vowels, c.vowels) << c.text;
    EXPECT_EQ(s.letter_pairs, c.pairs) << c.text;
    EXPECT_EQ(s.case_flips, c.flips) << c.text;
    EXPECT_EQ(s.accented_latin, c.accented) << c.text;
    EXPECT_EQ(s.other_script, c.other) << c.text;
  }
  // The counts fold case and are indexed from a = 0, so z and Z both land in slot 25.
  const LetterStats s = stats_of("zZaY");
  EXPECT_EQ(s.letter_counts[25], 2u);
  EXPECT_EQ(s.letter_counts[0], 1u);
  EXPECT_EQ(s.letter_counts[24], 1u);
}

TEST(LetterStats, SimilaritiesCompareLettersAndShapes) {
  LetterStats none;
  // Without letters there is nothing to hold against the text, so both similarities are at their
  // best value and not at zero.
  EXPECT_EQ(none.english_similarity(), 1.0);
  EXPECT_EQ(none.shape_similarity(), 1.0);

  const LetterStats prose = stats_of(kProse);
  const LetterStats moved = stats_of(shifted(kProse));
  // The limits leave a wide gap between prose and shifted prose, so they pin the direction of the
  // measure and not its exact value.
  EXPECT_GT(prose.english_similarity(), 0.95);
  EXPECT_LT(moved.english_similarity(), 0.6);
  // The shape ignores which letters carry the frequencies.
  EXPECT_DOUBLE_EQ(moved.shape_similarity(), prose.shape_similarity());
  // The shape alone cannot expose a substitution, because shifted prose has the same one. It does
  // tell natural text from text without a natural spread of letters, as the next sample shows.
  EXPECT_GT(prose.shape_similarity(), 0.95);

  const LetterStats one_letter = stats_of(std::string(300, 'z'));
  // z is among the rarest English letters, so a text of nothing else has almost nothing in common
  // with the profile.
  EXPECT_LT(one_letter.english_similarity(), 0.01);
  EXPECT_LT(one_letter.shape_similarity(), 0.6);
}

TEST(LetterStats, SubstitutedProseIsGarbledAndProseIsNot) {
  // Prose is cleared by its vowels alone. Shifting turns a, e, i, o and u into d, h, l, r and x,
  // so the vowel share falls and the letter profile gets to decide.
  EXPECT_FALSE(stats_of(kProse).is_garbled());  // vowel share above 0.3
  EXPECT_TRUE(stats_of(shifted(kProse)).is_garbled());
  EXPECT_TRUE(letters_look_garbled(shifted(kProse)));
  EXPECT_FALSE(letters_look_garbled(kProse));
  // Letters alone are no broken glyphs.
  EXPECT_FALSE(shows_broken_encoding(shifted(kProse)));

  // Under 200 letters the frequencies are not judged, however scrambled.
  const std::string moved = shifted(kProse);
  std::string short_text;
  std::uint64_t letters = 0;
  // Copies the shifted prose up to, but without, its 200th letter. OR with 0x20 folds ASCII
  // capitals to small letters, so one range test covers both.
  for (char c : moved) {
    if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && ++letters == 200) break;
    short_text += c;
  }
  // The loop keeps 199 letters, and the statistics count fewer still because they leave out words
  // of one or two letters.
  EXPECT_LT(stats_of(short_text).letters, 200u);
  EXPECT_FALSE(stats_of(short_text).is_garbled());

  // Greek beside the substituted Latin: more letters of another script, no verdict.
  const std::string greek = repeat(utf8(U"\u03B1\u03BB\u03C6\u03B1 \u03B2\u03B7\u03C4\u03B1 "), 70);
  // Eight Greek letters 70 times make 560, more than the Latin letters that are counted. The next
  // line adds only 100, which leaves Latin in the majority and the verdict in place.
  EXPECT_FALSE(stats_of(moved + greek).is_garbled());
  EXPECT_TRUE(stats_of(moved + repeat(utf8(U"\u03B1 "), 100)).is_garbled());
}

// A German proof dense with formulas, as a converted page gives it: its
// variables and script tags pull the vowel share under 0.3 and the profile
// away from English, while its words are plain German.
constexpr std::string_view kGermanProof =
    "F\u00FCr alle n \u2265 1 gilt dim C<sub>n</sub> = dim Z<sub>n</sub> + dim B<sub>n\u22121</sub> und "
    "H<sub>n</sub> = Z<sub>n</sub>/B<sub>n</sub>. Mit d<sub>n</sub>: C<sub>n</sub> \u2192 C<sub>n\u22121</sub> "
    "und d<sub>n\u22121</sub> \u2218 d<sub>n</sub> = 0 folgt B<sub>n</sub> \u2282 Z<sub>n</sub> \u2282 "
    "C<sub>n</sub>. Sei f: C \u2192 D mit f<sub>n\u22121</sub> d<sub>n</sub> = d<sub>n</sub> f<sub>n</sub>; dann "
    "gilt f(Z<sub>n</sub>) \u2282 Z<sub>n</sub>(D) und f(B<sub>n</sub>) \u2282 B<sub>n</sub>(D), also induziert f "
    "lineare Abbildungen H<sub>n</sub>(f): H<sub>n</sub>(C) \u2192 H<sub>n</sub>(D). F\u00FCr g \u2218 f gilt "
    "H<sub>n</sub>(g \u2218 f) = H<sub>n</sub>(g) \u2218 H<sub>n</sub>(f). Ist 0 \u2192 A<sub>n</sub> \u2192 "
    "B<sub>n</sub> \u2192 C<sub>n</sub> \u2192 0 exakt f\u00FCr alle n, so gilt dim B<sub>n</sub> = dim "
    "A<sub>n</sub> + dim C<sub>n</sub> und \u03C7(B) = \u03C7(A) + \u03C7(C). Nach dem Homomorphiesatz ist "
    "C<sub>n</sub>/Z<sub>n</sub> \u2245 B<sub>n\u22121</sub> f\u00FCr n \u2265 1, denn Z<sub>n</sub> = ker "
    "d<sub>n</sub> und B<sub>n\u22121</sub> = im d<sub>n</sub>. Beweis. Sei x \u2208 Z<sub>n</sub> mit "
    "d<sub>n</sub>(x) = 0 und y \u2208 C<sub>n+1</sub> mit d<sub>n+1</sub>(y) = x; dann ist [x] = 0 in "
    "H<sub>n</sub>. Wir zeigen nun die Dimensionsformel durch Induktion nach n und setzen dabei die "
    "Exaktheit der Sequenz voraus.";

TEST(LetterStats, FormulasAndOtherLatinLanguagesAreNoSubstitution) {
  const LetterStats proof = stats_of(kGermanProof);
  // Guards the checks below: with fewer than 200 letters the proof would pass only because it was
  // too short to be judged.
  EXPECT_GE(proof.letters, 200u);  // judged, and found to be words
  EXPECT_FALSE(proof.is_garbled());
  EXPECT_FALSE(shows_broken_encoding(kGermanProof));
  EXPECT_FALSE(looks_garbled(kGermanProof));
  EXPECT_FALSE(mostly_symbols(kGermanProof));
  // The same proof without its umlauts still reads as words once the
  // variables are set aside.
  std::string plain(kGermanProof);
  // The u with umlaut is two bytes in UTF-8, hence the length 2. Each pass removes one, so the
  // loop ends when none is left.
  for (std::size_t at; (at = plain.find("\u00FC")) != std::string::npos;) plain.replace(at, 2, "u");
  // Accented letters are evidence of another Latin language. Without them the proof has to pass by
  // its words, so this covers a different path from the check above.
  EXPECT_FALSE(stats_of(plain).is_garbled());
  // Letter-substituted English keeps its verdict among formulas too.
  EXPECT_TRUE(stats_of(shifted(kProse) + " dim C<sub>n</sub> = x + y").is_garbled());
}

// The thresholds of the test, over counters set directly.
TEST(LetterStats, GarbledThresholds) {
  // Setting the counters by hand hits each limit exactly, which real text could hardly do. The
  // values need not fit together: the letter counts add up to 10017 while most rows set letters to
  // 1000.
  LetterStats english;
  LetterStats substituted;
  const std::array<std::uint32_t, 26> percent_x100 = {820, 150, 280, 430, 1270, 220, 200, 610, 700, 15, 80, 400, 240,
                                                     670, 750, 190, 10,  600, 630, 910,  280, 100, 240, 15,  200, 7};
  english.letter_counts = percent_x100;
  // The same move by three places as in shifted(), with x, y and z wrapping round to a, b and c.
  for (std::size_t i = 0; i < 26; ++i) substituted.letter_counts[(i + 3) % 26] = percent_x100[i];
  struct Case {
    const char* what;
    const LetterStats* counts;
    std::uint64_t letters, vowels, accented, other, pairs, flips;
    bool want;
  };
  // Rows come in pairs on either side of a limit. A vowel share of 300 in 1000 is still judged,
  // 301 is not. Ten accented letters clear a text of 1000 letters (one in 100) but not one of
  // 1010. Case flips are evidence of their own: 90 in 900 pairs condemn even English letters, with
  // or without accents, while 89 do not, and 99 pairs are too few however many of them flip.
  const std::vector<Case> cases = {
      {"substituted", &substituted, 1000, 200, 0, 0, 50, 0, true},
      {"199 letters", &substituted, 199, 20, 0, 0, 50, 0, false},
      {"vowel share exactly 0.3", &substituted, 1000, 300, 0, 0, 50, 0, true},
      {"vowel share above 0.3", &substituted, 1000, 301, 0, 0, 50, 0, false},
      {"other script equal to Latin", &substituted, 1000, 200, 0, 1000, 50, 0, true},
      {"other script above Latin", &substituted, 1000, 200, 0, 1001, 50, 0, false},
      {"one accented letter in 100: another Latin language", &substituted, 1000, 200, 10, 0, 50, 0, false},
      {"one accented letter in 101", &substituted, 1010, 200, 10, 0, 50, 0, true},
      {"accented letters do not hide case flips", &english, 1000, 200, 10, 0, 900, 90, true},
      {"English letters", &english, 1000, 200, 0, 0, 50, 0, false},
      {"English letters, flips in a tenth of pairs", &english, 1000, 200, 0, 0, 900, 90, true},
      {"English letters, flips under a tenth", &english, 1000, 200, 0, 0, 900, 89, false},
      {"English letters, too few pairs for flips", &english, 1000, 200, 0, 0, 99, 99, false},
      {"substituted, many pairs, no flips", &substituted, 1000, 200, 0, 0, 900, 0, true},
  };
  for (const auto& c : cases) {
    // Works on a copy, because rows share the two prepared counters and must not see each other's
    // changes.
    LetterStats s = *c.counts;
    s.letters = c.letters;
    s.vowels = c.vowels;
    s.accented_latin = c.accented;
    s.other_script = c.other;
    s.letter_pairs = c.pairs;
    s.case_flips = c.flips;
    EXPECT_EQ(s.is_garbled(), c.want) << c.what;
  }
}

TEST(ReplacementCharStats, CountsAndLongestRun) {
  struct Case {
    std::string text;
    std::uint64_t count, run;
  };
  // The run is the longest stretch of neighbours, and any other character ends it, a space
  // included. Thus three, a y and two more give a count of 5 and a run of 3.
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"plain", 0, 0},
      {utf8(U"a\uFFFDb"), 1, 1},
      {utf8(U"\uFFFD\uFFFD x \uFFFD"), 3, 2},
      {utf8(U"\uFFFD \uFFFD"), 2, 1},
      {utf8(U"x\uFFFD\uFFFD\uFFFDy\uFFFD\uFFFD"), 5, 3},
      {"\xEF\xBF\xBD\xFF", 2, 2},  // an ill-formed byte reads as one more
  };
  for (const auto& c : cases) {
    const auto r = replacement_char_stats(c.text);
    EXPECT_EQ(r.count, c.count) << c.text;
    EXPECT_EQ(r.longest_run, c.run) << c.text;
  }
}

TEST(DollarGlyphText, ManyDollarsBetweenLetters) {
  // The rows show two ways to a positive verdict, both needing more than 10 dollars. Either most
  // of them stand between letters (6 of 11 is enough, 5 of 11 is not), or more than 20 do: 21
  // among 60 pass without a majority, 20 among 50 fail. A price list has many dollars but no
  // letters beside them.
  const std::vector<TextCase> cases = {
      {"empty", "", false},
      {"11 dollars, 6 between letters", repeat("a$b ", 6) + repeat("$ ", 5), true},
      {"11 dollars, 5 between letters", repeat("a$b ", 5) + repeat("$ ", 6), false},
      {"10 dollars, all between letters", repeat("a$b ", 10), false},
      {"a price list", repeat("$12 ", 30), false},
      {"21 between letters among 60", repeat("a$b ", 21) + repeat("$ ", 39), true},
      {"20 between letters among 50", repeat("a$b ", 20) + repeat("$ ", 30), false},
      {"a dollar at the end has no letter after it", repeat("a$b ", 5) + repeat("$ ", 5) + "a$", false},
      {"nor one at the start a letter before it", "$b " + repeat("a$b ", 5) + repeat("$ ", 5), false},
      {"digits are no letters", repeat("1$2 ", 11), false},
  };
  expect_verdicts(cases, dollar_glyph_text);

  // A "$" at the very start has no neighbour before it, whatever lies in memory there.
  const std::string buffer = "a$b " + repeat("a$b ", 5) + repeat("$ ", 5);
  // The view starts at the first "$", yet the byte before it in the buffer is an a. Reading that
  // byte would make 6 of 11 dollars stand between letters and turn the verdict; within the view
  // there are only 5.
  EXPECT_FALSE(dollar_glyph_text(std::string_view(buffer).substr(1)));
  // The whole buffer is the counterpart: with the a inside the text, the sixth dollar counts.
  EXPECT_TRUE(dollar_glyph_text(buffer));
}

TEST(MostlySymbols, PunctuationSoupAndWhatIsSetAside) {
  // The 60 dots stand against only 9 letters and digits, so a contents page would pass for soup if
  // leaders were counted.
  const std::string toc_line = "Chapter 1 " + std::string(60, '.') + " 5\n";
  // A text needs 50 counted characters, more than half of them symbols: 26 of 50 is soup, 25 of 50
  // is not. White space, Markdown marks, tags, mathematical signs and leaders are taken out first
  // and help neither side. A leader needs three dots, spaced or not: "..x" 20 times keeps its 40
  // dots against 20 letters and is soup, while three middle dots and an x leave only the letters.
  const std::vector<TextCase> cases = {
      {"empty", "", false},
      {"punctuation", repeat("!@%^&()", 10), true},
      {"49 counted characters", std::string(49, '!'), false},
      {"50 counted characters", std::string(50, '!'), true},
      {"25 letters against 25 others", std::string(25, 'a') + std::string(25, '!'), false},
      {"24 letters against 26 others", std::string(24, 'a') + std::string(26, '!'), true},
      {"Markdown marks only", repeat("*-#|", 20), false},
      {"Markdown marks are not counted", repeat("*-#|", 20) + std::string(49, '!'), false},
      {"white space is not counted", repeat("! \t\n", 49), false},
      {"dot leaders of a contents page", repeat(toc_line, 5), false},
      {"underscore fill lines", std::string(40, '_') + std::string(10, '!') + std::string(40, '_'), false},
      {"middle-dot leaders", repeat(utf8(U"\u00B7\u00B7\u00B7x"), 30), false},
      {"runs of two dots are counted", repeat("..x", 20), true},
      {"accented letters are alphanumeric", repeat(utf8(U"\u00E9!"), 30), false},
      {"superscript digits are alphanumeric", repeat(utf8(U"\u00B2!"), 30), false},
      {"Greek letters are alphanumeric", repeat(utf8(U"\u03B1!"), 30), false},
      {"symbols outside ASCII", repeat(utf8(U"\u2022\u00A9\u00AE"), 20), true},
      {"spaced leaders of a typeset contents page",
       repeat("1.2 Kettenkomplexe " + repeat(". ", 40) + "12\n", 5), false},
      {"a leader item alone", repeat(". ", 60), false},
      {"spaced dots in twos are counted", repeat(". . x", 20), true},
      {"mathematical signs are set aside", repeat(utf8(U"\u2211\u2264\u2192\u2208\u00D7\u2212\u21D2\u25A1"), 10), false},
      {"emphasis and script tags are not counted", repeat("<u></u><s></s><sub></sub>", 10), false},
      {"a formula-dense exercise",
       utf8(U"Aufgabe 7. Zeigen Sie: \u2200\u03B5 > 0 \u2203\u03B4 > 0 : |x \u2212 y| < \u03B4 \u21D2 "
            U"|f(x) \u2212 f(y)| < \u03B5, \u2211<sub>k</sub> x<sup>2</sup> \u2264 \u221E."),
       false},
  };
  expect_verdicts(cases, mostly_symbols);
}

TEST(LooksGarbled, ControlsLatin1RunsAndSoup) {
  // C1 controls need a text of five characters, at least two controls and a share of one in 20: 2
  // in 40 is garbled, 2 in 42 is not, and a single one in five is not either. The Latin-1 rule
  // starts at 20 characters. Of 20, 8 Latin-1 letters (40 %) are enough and 7 (35 %) are not, and
  // a seventh ASCII letter clears the text. That keeps French prose out, where plain letters far
  // outnumber accented ones.
  const std::vector<TextCase> cases = {
      {"empty", "", false},
      {"prose", std::string(kProse), false},
      {"punctuation soup", repeat("!@%^&()", 10), true},
      {"two C1 controls in five", utf8(U"abc\u0081\u0082"), true},
      {"one C1 control in five", utf8(U"abcd\u0081"), false},
      {"under five characters", utf8(U"\u0081\u0082\u0083"), false},
      {"two C1 controls in 40", std::string(38, 'a') + utf8(U"\u0081\u0082"), true},
      {"two C1 controls in 42", std::string(40, 'a') + utf8(U"\u0081\u0082"), false},
      {"NEL is white space, not a control", utf8(U"abc\u0085\u0085"), false},
      {"mojibake", repeat(utf8(U"\u00C3\u00A9\u00C3\u00A8 "), 5), true},
      {"19 Latin-1 characters", utf8(std::u32string(19, U'\u00A9')), false},
      {"20 Latin-1 characters", utf8(std::u32string(20, U'\u00A9')), true},
      {"middle dots are no Latin-1 letters", repeat(utf8(U"\u00B7 "), 20), false},
      {"40 % Latin-1, 6 ASCII letters", utf8(std::u32string(8, U'\u00E9')) + "abcdef" + digits(6), true},
      {"35 % Latin-1", utf8(std::u32string(7, U'\u00E9')) + "abcdef" + digits(7), false},
      {"40 % Latin-1, 7 ASCII letters", utf8(std::u32string(8, U'\u00E9')) + "abcdefg" + digits(5), false},
      {"French prose", "Le caf\xC3\xA9 de la r\xC3\xA9publique est ferm\xC3\xA9 depuis l'\xC3\xA9t\xC3\xA9.", false},
  };
  expect_verdicts(cases, looks_garbled);
}

TEST(ShowsBrokenEncoding, ReplacementsOrDollars) {
  // The share leaves white space out: 5 replacement characters beside 195 digits are 5 in 200,
  // just 2.5 %, and one more digit brings it below the limit. A single replacement character in
  // long prose is far under it.
  const std::vector<TextCase> cases = {
      {"empty", "", false},
      {"prose", std::string(kProse), false},
      // A glyph without a mapping loses itself, not the text.
      {"one replacement character", std::string(kProse) + utf8(U"\uFFFD"), false},
      {"an ill-formed byte", std::string(kProse) + "\xFF", false},
      {"replacement characters, 2.5 %", digits(195) + repeat(utf8(U"\uFFFD "), 5), true},
      {"replacement characters, 2.4 %", digits(196) + repeat(utf8(U"\uFFFD "), 5), false},
      {"a run of two in a short text", digits(20) + repeat(utf8(U"\uFFFD"), 2), true},
      {"dollar glyphs", repeat("a$b ", 11), true},
      {"substituted letters are no broken glyphs", shifted(kProse), false},
  };
  expect_verdicts(cases, shows_broken_encoding);
}

TEST(FindGarbledPages, SubstitutedPageAmongPlainOnes) {
  // No items is a valid input and gives no garbled page.
  EXPECT_FALSE(find_garbled_pages({}).any);

  // The prose split into words over several items, as the extractor gives it.
  std::vector<TextItem> items;
  // Puts each word in an item of its own, together with the space after it. No single item then
  // has enough letters to be judged, so the page can be recognised only if its letters are added
  // up over all items. On the last word the length runs one past the end, which substr cuts off,
  // and the new start ends the loop.
  auto add_words = [&](std::uint32_t page, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      items.push_back(item(page, text.substr(at, end - at + 1)));
      at = end + 1;
    }
  };
  // The pages are added in falling order and the odd one stands in the middle, so its letters must
  // not be mixed with those of its neighbours.
  add_words(3, std::string(kProse));
  add_words(2, shifted(kProse));
  add_words(1, std::string(kProse));
  // Items of the other kinds are not read.
  items.push_back(item(4, shifted(kProse), TextItemKind::Link));
  // Both page 4 items would leave a mark if they were read: the link holds substituted prose and
  // the image a run of three replacement characters.
  items.push_back(item(4, utf8(U"\uFFFD\uFFFD\uFFFD"), TextItemKind::Image));

  // Letters that read like no language are no evidence of broken glyphs on
  // their own: the page keeps its text and is listed as possibly garbled.
  GarbledPages g = find_garbled_pages(items);
  EXPECT_FALSE(g.any);
  EXPECT_TRUE(g.classes.empty());
  // Page 2 is reported here and not in pages, so a caller can tell odd letters from broken glyphs.
  EXPECT_EQ(g.odd_letters, std::vector<std::uint32_t>{2});

  // With broken glyphs beside them the page is garbled.
  items.push_back(item(2, utf8(U"\uF041\uF042\uF043")));
  // Three private-use characters in a row are enough evidence on their own, whatever the letters
  // say.
  g = find_garbled_pages(items);
  EXPECT_EQ(g.pages, std::vector<std::uint32_t>{2});
  ASSERT_EQ(g.classes.size(), 1u);
  EXPECT_EQ(g.classes.at(2), std::vector<std::string>{std::string(kSuspectedGarbledText)});
  // The page moves from one list to the other; a page known to be garbled is not also listed as
  // doubtful.
  EXPECT_TRUE(g.odd_letters.empty());
}

// Test data typed on a keyboard ("Ghfhbdhj", "Hjhjhh"): few vowels, a
// profile like no language, and every glyph decoded.
TEST(FindGarbledPages, KeyboardStringsAreTextThatMayBeGarbled) {
  const std::vector<std::string> words{"Ghfhbdhj", "Hjhjhh", "Dfgdfg", "Kjlkjl", "Bnmbnm", "Hjkhjk", "Fghfgh"};
  // The caption is ordinary text with 7 vowels, so the page is not made of odd strings alone.
  std::vector<TextItem> items{item(1, "Table 1. Input values")};
  // Sixty words give 378 letters without one vowel, well past the 200 needed. Fewer words could
  // leave the page unjudged, and the expected entry in odd_letters would be missing.
  for (int i = 0; i < 60; ++i) items.push_back(item(1, words[static_cast<std::size_t>(i) % words.size()]));
  const GarbledPages g = find_garbled_pages(items);
  EXPECT_TRUE(g.pages.empty());
  EXPECT_EQ(g.odd_letters, std::vector<std::uint32_t>{1});
}

TEST(FindGarbledPages, ItemAndPageTests) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;  // the items of page 1
    bool want;
  };
  const std::string fffd = utf8(U"\uFFFD");
  const std::string prose(kProse);
  // Replacement characters are judged by share and by how they lie. A run of two on a short page
  // needs 250 in 10,000: 2 of 80 characters pass, 2 of 81 do not. A run of eight has the same
  // limit, so 8 of 320 pass and 8 of 321 fail. Twelve scattered in one item need 500, or 12 of
  // 240. A run of seven fails even at 500, and forty items with one each fail although a third of
  // the page is lost.
  const std::vector<Case> cases = {
      {"plain prose", {prose, prose}, false},
      {"white-space items only", {"  ", "\t\n", ""}, false},
      // Private-use glyphs.
      {"three private-use characters in a row", {utf8(U" \uF041\uF042\uF043 ")}, true},
      {"a private-use bullet in a long line", {utf8(U"\uF0B7 ") + prose}, false},
      {"two private-use characters among four", {utf8(U"\uF041\uF042 ab")}, false},
      {"two private-use characters among five", {utf8(U"\uF041\uF042 abc")}, false},
      {"three private-use characters in five, no run of three", {utf8(U"\uF041\uF042 \uF043 ab")}, true},
      {"supplementary private use", {utf8(U"\U000F0001\U000F0002\U00100003")}, true},
      // Per-item verdicts.
      {"dollar glyphs", {repeat("a$b ", 11)}, true},
      {"Latin-1 soup", {repeat(utf8(U"\u00C3\u00A9 "), 12)}, true},
      {"a word thick with C1 controls in a long line", {prose + utf8(U" ab\u0081\u0082c")}, true},
      {"C1 controls in a word of four", {prose + utf8(U" a\u0081\u0082c")}, false},
      // Replacement characters, judged per page.
      {"a run of two on a short page", {digits(58) + fffd + fffd}, true},
      {"a run of two on a page of 80", {digits(78) + fffd + fffd}, true},
      {"a run of two on a page of 81", {digits(79) + fffd + fffd}, false},
      {"one per item in many items", std::vector<std::string>(40, "ab" + fffd), false},
      {"three items with runs of two, 250 per 10k", {repeat(fffd, 2), repeat(fffd, 2), repeat(fffd, 2), digits(234)},
       true},
      {"three items with runs of two, 248 per 10k",
       {repeat(fffd, 2), repeat(fffd, 2), repeat(fffd, 2), digits(235)},
       false},
      {"twelve apart in one item, 500 per 10k", {repeat(fffd + " 7", 12) + digits(216)}, true},
      {"twelve apart in one item, 497 per 10k", {repeat(fffd + " 7", 12) + digits(217)}, false},
      {"a run of eight, 250 per 10k", {repeat(fffd, 8) + " " + digits(312)}, true},
      {"a run of eight, 249 per 10k", {repeat(fffd, 8) + " " + digits(313)}, false},
      {"a run of seven, 500 per 10k", {repeat(fffd, 7) + " " + digits(133)}, false},
      // When the replacement test fails, letters alone decide nothing.
      {"substituted letters with a few replacements", {shifted(kProse), repeat(fffd + " ", 3)}, false},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    // All texts of a row become items of the same page, so a row can test what single items show
    // and what only their sum shows.
    for (const auto& t : c.texts) items.push_back(item(1, t));
    const GarbledPages g = find_garbled_pages(items);
    EXPECT_EQ(g.any, c.want) << c.what;
    // The flag and the page list must agree, so a garbled row names page 1 and a clean row leaves
    // the list empty.
    EXPECT_EQ(g.pages, c.want ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{}) << c.what;
  }
}

TEST(FindGarbledPages, PagesAscendWhateverTheItemOrder) {
  // Page 2 comes twice, once with private-use characters and once with dollar glyphs, and with
  // page 9 between them. It must still appear once in the list, and page 5 not at all.
  const std::vector<TextItem> items = {item(9, repeat("a$b ", 11)), item(2, utf8(U"\uF041\uF042\uF043")),
                                       item(5, "fine"), item(2, repeat("a$b ", 11)), item(7, repeat("a$b ", 11))};
  const GarbledPages g = find_garbled_pages(items);
  EXPECT_EQ(g.pages, (std::vector<std::uint32_t>{2, 7, 9}));
  ASSERT_EQ(g.classes.size(), 3u);
  // Two kinds of evidence on page 2 still give one word, so the classes do not grow with the
  // number of bad items.
  for (const auto& [page, words] : g.classes) EXPECT_EQ(words.size(), 1u) << page;  // one word per page
}

}  // namespace
}  // namespace folioscan::detector::text_quality
