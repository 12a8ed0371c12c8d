// The paragraph conversion of right-to-left text. ICU resolves the levels of
// each probe; pairing, trials, marks and the check are ours, because ICU
// would pair brackets and number runs on the visual text itself.
#include "folioscan/extractor/bidi_paragraph.h"

#include <algorithm>
#include <bit>

#include "folioscan/extractor/bidi_reorder.h"
#include "folioscan/extractor/bidi_marks.h"
#include "folioscan/extractor/char_classes.h"

namespace folioscan::extractor::bidi {
namespace {

constexpr char32_t kArabicLetterMark = 0x061C;
// An unpaired bracket stands as this neutral non-bracket in the probe.
constexpr char32_t kBrokenBar = 0x00A6;
// From this many ambiguous pairs on only the first trial is made: 2^k
// trials of two bidi runs each would grow without bound.
constexpr std::size_t kMaxTrialPairs = 5;

UCharDirection dir(char32_t c) { return u_charDirection(static_cast<UChar32>(c)); }
bool is_rtl_class(UCharDirection d) { return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC; }

UBidiPairedBracketType bracket_type(char32_t c) {
  return static_cast<UBidiPairedBracketType>(
      u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_BIDI_PAIRED_BRACKET_TYPE));
}
bool is_bracket(char32_t c) { return bracket_type(c) != U_BPT_NONE; }

// The opening bracket of c's pair, canonical equivalents unified.
char32_t opening_of(char32_t c) {
  // A closing bracket is mapped to its opening partner, so both ends of a pair compare equal. With
  // U+2329 folded into U+3008, an opening U+2329 also matches a closing U+3009.
  char32_t open = bracket_type(c) == U_BPT_OPEN ? c : static_cast<char32_t>(u_getBidiPairedBracket(static_cast<UChar32>(c)));
  if (open == 0x2329) open = 0x3008;
  return open;
}

// The open and close fields are indexes into the visual input, not into the logical order. For an
// ambiguous pair judge_pair sets both choices, which visual_to_logical relies on when it reads
// first without a test; first stays empty when nothing inside gives a direction.
struct BracketPair {
  std::size_t open = 0, close = 0;
  std::optional<int> first;  // 0 or 2 left-to-right, 1 right-to-left
  bool ambiguous = false;
  int second = 0;
};

// Choices 0 and 2 both mean left-to-right, so parity alone decides which kind of mark a trial
// inserts.
bool odd(int choice) { return choice % 2 != 0; }

// Judges a pair by the strong characters between its brackets. One that agrees with the paragraph
// settles the direction; if there are only opposite ones, the pair is ambiguous and gets a first
// and a second choice for the trials. Hebrew letters in brackets in a left-to-right paragraph are
// such a case.
BracketPair judge_pair(const std::vector<char32_t>& chars, std::size_t open, std::size_t close, bool rtl) {
  BracketPair p{open, close, std::nullopt, false, 0};
  bool ltr_inside = false, rtl_inside = false, number_inside = false, any = false;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (chars[i] == kGlyphJoin) continue;
    any = true;
    const auto d = dir(chars[i]);
    ltr_inside = ltr_inside || d == U_LEFT_TO_RIGHT;
    rtl_inside = rtl_inside || is_rtl_class(d);
    number_inside = number_inside || d == U_EUROPEAN_NUMBER || d == U_ARABIC_NUMBER;
  }
  // A number alone counts as a strong character against the paragraph.
  if (!ltr_inside && !rtl_inside && any && number_inside) (rtl ? ltr_inside : rtl_inside) = true;
  if (rtl ? rtl_inside : ltr_inside) {
    p.first = rtl ? 1 : 0;
  } else if (ltr_inside || rtl_inside) {
    p.ambiguous = true;
    if (rtl) {
      // In a right-to-left paragraph the nearest strong character before the opening bracket in
      // the input picks the first choice: after a Latin letter left-to-right is tried first,
      // otherwise right-to-left.
      const bool after_ltr = last_strong_direction(chars, 0, open) == 0;
      p.first = after_ltr ? 2 : 1;
      p.second = after_ltr ? 1 : 2;
    } else {
      // In a left-to-right paragraph the side after the closing bracket decides instead: the first
      // strong character there makes right-to-left the first choice if it is right-to-left itself.
      bool next_rtl = false;
      for (std::size_t i = close + 1; i < chars.size(); ++i) {
        if (chars[i] == kGlyphJoin) continue;
        const auto d = dir(chars[i]);
        if (d == U_LEFT_TO_RIGHT) break;
        if (is_rtl_class(d)) {
          next_rtl = true;
          break;
        }
      }
      p.first = next_rtl ? 1 : 0;
      p.second = next_rtl ? 0 : 1;
    }
  }
  return p;
}

// Pairs each closing bracket with the nearest open one of its kind. A closing bracket without a
// partner leaves the stack as it is and stays unpaired.
std::vector<BracketPair> pair_brackets(const std::vector<char32_t>& chars, bool rtl) {
  std::vector<std::pair<char32_t, std::size_t>> stack;
  std::vector<BracketPair> pairs;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const auto t = bracket_type(chars[i]);
    if (t == U_BPT_OPEN) {
      stack.emplace_back(opening_of(chars[i]), i);
    } else if (t == U_BPT_CLOSE) {
      const char32_t want = opening_of(chars[i]);
      for (std::size_t k = stack.size(); k-- > 0;) {
        if (stack[k].first != want) continue;
        const std::size_t open = stack[k].second;
        // Drops the matched bracket and whatever was opened after it: in "([)" the square bracket
        // can no longer pair once the round ones have.
        stack.resize(k);
        pairs.push_back(judge_pair(chars, open, i, rtl));
        break;
      }
    }
  }
  return pairs;
}

// The bounds are positions in the initial order, with end exclusive, unlike the input indexes of
// BracketPair.
struct NumberRun {
  std::size_t start, end;
  std::optional<char32_t> mark;
};

// The bounds test is part of the check, so callers may ask about a position past the end, as
// number_runs does with u + 1. A glyph join matches no class and so ends a run.
bool is_class_at(const std::vector<char32_t>& chars, const std::vector<std::size_t>& order, std::size_t p,
                 UCharDirection d) {
  return p < order.size() && chars[order[p]] != kGlyphJoin && dir(chars[order[p]]) == d;
}

// The character a number run's mark looks at on one side, walking the
// initial order from `from` in `step` (+1 or -1); none at the end.
template <typename Pred>
std::optional<char32_t> nearest(const std::vector<char32_t>& chars, const std::vector<std::size_t>& order,
                                std::ptrdiff_t from, std::ptrdiff_t step, Pred pred) {
  // The position is signed so that a backward walk can step to -1 and end there; the caller starts
  // at -1 when the run opens the line.
  for (std::ptrdiff_t p = from; p >= 0 && p < static_cast<std::ptrdiff_t>(order.size()); p += step) {
    const char32_t c = chars[order[static_cast<std::size_t>(p)]];
    if (c != kGlyphJoin && pred(c)) return c;
  }
  return std::nullopt;
}

// Chooses the mark that goes before a number run in the probe. In a right-to-left paragraph it is
// a left-to-right mark if exactly one neighbour is left-to-right; with both or neither there is no
// mark. In a left-to-right paragraph both strong neighbours must be right-to-left.
std::optional<char32_t> number_mark(const std::vector<char32_t>& chars, const std::vector<std::size_t>& order,
                                    std::size_t start, std::size_t end, bool rtl) {
  const auto before = static_cast<std::ptrdiff_t>(start) - 1, after = static_cast<std::ptrdiff_t>(end);
  if (rtl) {
    auto counts = [](char32_t c) {
      // Brackets are neutral by class but end the search here, so a letter beyond a bracket has no
      // say over the number.
      if (is_bracket(c)) return true;
      switch (dir(c)) {
        case U_BOUNDARY_NEUTRAL: case U_COMMON_NUMBER_SEPARATOR: case U_EUROPEAN_NUMBER_SEPARATOR:
        case U_EUROPEAN_NUMBER_TERMINATOR: case U_DIR_NON_SPACING_MARK: case U_OTHER_NEUTRAL: case U_WHITE_SPACE_NEUTRAL:
          return false;
        default:
          return true;
      }
    };
    auto ltr = [](const std::optional<char32_t>& c) { return c && !is_bracket(*c) && dir(*c) == U_LEFT_TO_RIGHT; };
    const bool b = ltr(nearest(chars, order, before, -1, counts)), a = ltr(nearest(chars, order, after, 1, counts));
    if (b != a) return kLeftToRightMark;
    return std::nullopt;
  }
  auto strong = [](char32_t c) { return dir(c) == U_LEFT_TO_RIGHT || is_rtl_class(dir(c)); };
  const auto b = nearest(chars, order, before, -1, strong), a = nearest(chars, order, after, 1, strong);
  if (!b || !a || dir(*b) == U_LEFT_TO_RIGHT || dir(*a) == U_LEFT_TO_RIGHT) return std::nullopt;
  // The two marks differ in effect: by the bidi rules a European number after an Arabic letter
  // class is treated as an Arabic number, so the mark has to match the class of the neighbour.
  return dir(*a) == U_RIGHT_TO_LEFT_ARABIC ? kArabicLetterMark : kRightToLeftMark;
}

// Finds runs of optional terminators, digits, digit groups joined by single separators, and
// closing terminators: "$1,234.50%" is one run. The runs come out ascending and without overlap,
// which the probe loop in visual_to_logical needs.
std::vector<NumberRun> number_runs(const std::vector<char32_t>& chars, const std::vector<std::size_t>& order, bool rtl) {
  std::vector<NumberRun> runs;
  const std::size_t n = order.size();
  std::size_t v = 0;
  while (v < n) {
    std::size_t u = v;
    while (is_class_at(chars, order, u, U_EUROPEAN_NUMBER_TERMINATOR)) ++u;
    if (!is_class_at(chars, order, u, U_EUROPEAN_NUMBER)) {
      ++v;
      continue;
    }
    while (is_class_at(chars, order, u, U_EUROPEAN_NUMBER)) ++u;
    // A separator joins the run only if a digit follows directly: "1,2" is one run, while "1, 2"
    // is two and the comma belongs to neither.
    while ((is_class_at(chars, order, u, U_COMMON_NUMBER_SEPARATOR) ||
            is_class_at(chars, order, u, U_EUROPEAN_NUMBER_SEPARATOR)) &&
           is_class_at(chars, order, u + 1, U_EUROPEAN_NUMBER)) {
      u += 1;
      while (is_class_at(chars, order, u, U_EUROPEAN_NUMBER)) ++u;
    }
    while (is_class_at(chars, order, u, U_EUROPEAN_NUMBER_TERMINATOR)) ++u;
    runs.push_back({v, u, number_mark(chars, order, v, u, rtl)});
    v = u;
  }
  return runs;
}

struct Candidate {
  std::vector<std::size_t> order;  // input positions in logical order
  std::vector<char32_t> chars;     // their characters, mirrored at odd levels
};

}  // namespace

std::optional<char32_t> mirror_char(char32_t c) {
  const auto m = static_cast<char32_t>(u_charMirror(static_cast<UChar32>(c)));
  if (m == c) return std::nullopt;
  return m;
}

void mirror_rtl_chars(std::vector<char32_t>& chars, const std::vector<std::uint8_t>& levels) {
  const std::size_t n = std::min(chars.size(), levels.size());
  for (std::size_t i = 0; i < n; ++i)
    if (levels[i] % 2)
      if (auto m = mirror_char(chars[i])) chars[i] = *m;
}

// Scans back from to, which is excluded, down to from. Gives 1 for right-to-left, 0 for
// left-to-right and 2 if there is no strong character.
int last_strong_direction(const std::vector<char32_t>& chars, std::size_t from, std::size_t to) {
  for (std::size_t i = std::min(to, chars.size()); i-- > from;) {
    if (chars[i] == kGlyphJoin) continue;
    const auto d = dir(chars[i]);
    if (is_rtl_class(d)) return 1;
    if (d == U_LEFT_TO_RIGHT) return 0;
  }
  return 2;
}

// Left-to-right letters are passed over, not taken as an end. The class is returned, not just the
// direction, because the caller picks its mark by Arabic or other right-to-left script.
std::optional<UCharDirection> first_rtl_strong_class(const std::vector<char32_t>& chars, std::size_t from,
                                                     std::size_t to) {
  for (std::size_t i = from; i < std::min(to, chars.size()); ++i) {
    if (chars[i] == kGlyphJoin) continue;
    const auto d = dir(chars[i]);
    if (is_rtl_class(d)) return d;
  }
  return std::nullopt;
}

// Each bit switches one ambiguous pair to its second choice, and masks with fewer switches come
// first: k = 3 gives 0, 1, 2, 4, 3, 5, 6, 7. With k = 0 the list is {0}, so there is at least one
// trial.
std::vector<std::uint32_t> sort_masks_by_bit_count(std::size_t k) {
  if (k >= kMaxTrialPairs) return {0};
  std::vector<std::uint32_t> masks(std::size_t{1} << k);
  for (std::uint32_t m = 0; m < masks.size(); ++m) masks[m] = m;
  std::stable_sort(masks.begin(), masks.end(),
                   [](std::uint32_t a, std::uint32_t b) { return std::popcount(a) < std::popcount(b); });
  return masks;
}

// Guesses a logical order, builds a probe with marks for each trial, has its levels resolved and
// undoes the display reordering with them. The first trial that renders back to the input wins.
// The result has as many characters as the input; the marks live in the probe alone.
std::vector<TaggedChar> visual_to_logical(const std::vector<TaggedChar>& visual, bool rtl) {
  const std::size_t n = visual.size();
  if (n == 0) return {};
  std::vector<char32_t> chars(n);
  for (std::size_t i = 0; i < n; ++i) chars[i] = visual[i].ch;

  std::vector<std::size_t> initial(n);
  for (std::size_t i = 0; i < n; ++i) initial[i] = i;
  if (rtl) reverse_run_by_clusters(initial, 0, n, chars);
  // Pairs are known by input index but marks are inserted by order position; this table translates
  // from the first to the second.
  std::vector<std::size_t> inverse(n);
  for (std::size_t p = 0; p < n; ++p) inverse[initial[p]] = p;

  const auto pairs = pair_brackets(chars, rtl);
  std::vector<const BracketPair*> ambiguous;
  std::vector<bool> paired(n, false);
  for (const auto& p : pairs) {
    paired[p.open] = paired[p.close] = true;
    if (p.ambiguous) ambiguous.push_back(&p);
  }
  // Substitutions go into a copy, because chars is still needed unchanged for the result and the
  // render check.
  std::vector<char32_t> probe_chars = chars;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_bracket(chars[i])) continue;
    // In a right-to-left paragraph the initial order turns "(ab)" into ")ba("; mirroring the
    // paired brackets makes the probe "(ba)", where the opening one comes first again.
    if (!paired[i]) probe_chars[i] = kBrokenBar;
    else if (rtl) probe_chars[i] = mirror_char(chars[i]).value_or(chars[i]);
  }
  const auto runs = number_runs(chars, initial, rtl);

  std::optional<Candidate> fallback;
  for (const std::uint32_t mask : sort_masks_by_bit_count(ambiguous.size())) {
    std::vector<std::pair<std::size_t, char32_t>> marks;  // (order position, mark)
    for (std::size_t v = 0; v < ambiguous.size(); ++v) {
      const BracketPair& p = *ambiguous[v];
      const int choice = (mask >> v) & 1u ? p.second : *p.first;
      char32_t mark = kLeftToRightMark;
      if (odd(choice))
        mark = first_rtl_strong_class(chars, p.close + 1, n) == U_RIGHT_TO_LEFT_ARABIC ? kArabicLetterMark
                                                                                       : kRightToLeftMark;
      // The mark must precede the pair in the probe: there the closing bracket of the input comes
      // first in a right-to-left paragraph, the opening one otherwise.
      marks.emplace_back(inverse[rtl ? p.close : p.open], mark);
    }
    std::vector<TaggedChar> probe;
    probe.reserve(n + marks.size() + runs.size());
    std::size_t next_run = 0;
    for (std::size_t p = 0; p < n; ++p) {
      for (const auto& [at, mark] : marks)
        if (at == p) probe.push_back({std::nullopt, mark});
      while (next_run < runs.size() && runs[next_run].start < p) ++next_run;
      if (next_run < runs.size() && runs[next_run].start == p && runs[next_run].mark)
        probe.push_back({std::nullopt, *runs[next_run].mark});
      // Real characters carry their input index as the tag and marks carry none, so the levels can
      // be read by input index below.
      probe.push_back({initial[p], probe_chars[initial[p]]});
    }
    const auto levels = resolve_levels(probe, rtl, n);
    Candidate c;
    c.order.resize(n);
    // Starts as the identity and is rearranged in place, so that order[i] ends up as the input
    // index of logical character i.
    for (std::size_t i = 0; i < n; ++i) c.order[i] = i;
    undo_display_reordering(c.order, chars, levels);
    std::vector<std::uint8_t> ordered_levels(n);
    c.chars.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      c.chars[i] = chars[c.order[i]];
      // The levels must move along with the characters, since mirror_rtl_chars matches the two by
      // index.
      ordered_levels[i] = levels[c.order[i]];
    }
    mirror_rtl_chars(c.chars, ordered_levels);
    // The check lays the candidate out again and compares it with the input. It has to run before
    // the next line moves the candidate away.
    const bool renders_back = reorder_by_levels(c.chars, rtl) == chars;
    // Without a match the first trial stays, the one made of first choices; a later trial replaces
    // it only if it renders back.
    if (renders_back || !fallback) fallback = std::move(c);
    if (renders_back) break;
  }
  std::vector<TaggedChar> out(n);
  // The fallback is set by now, because the mask list is never empty. Tags come from the input,
  // characters from the candidate, where they may be mirrored.
  for (std::size_t i = 0; i < n; ++i) out[i] = {visual[fallback->order[i]].item, fallback->chars[i]};
  return out;
}

}  // namespace folioscan::extractor::bidi
