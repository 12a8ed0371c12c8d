// The heading-sequence pass: lines no larger than the body that still act as
// headings. Candidates are grouped by visual style (dominant font, horizontal
// bucket, bold); a group is promoted whole when it looks like a sidebar label
// style, and otherwise only its members whose numbers nest ("2." and "2.1.").
//
// Every step is linear in the number of lines (up to the numbering depth):
// nesting numbers are found through hash maps of numbering prefixes, and the
// "another line at this height" test through per-page range queries.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "base/text/ascii.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/common/total_order.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/analysis/line_text_tests.h"
#include "folioscan/markdown/classify/classify.h"
#include "folioscan/markdown/heading/heading.h"
#include "folioscan/markdown/line_markdown.h"
#include "folioscan/markdown/markdown_log.h"

namespace folioscan::markdown::heading {
namespace {

using analysis::line_is_bold;

// Lines whose first items start at x 72 and x 80 share bucket 3 (3.0 and 3.33), while x 84 gives
// 3.5 and rounds up to bucket 4.
constexpr float kBucketWidth = 24.0f;
// With a base of 10, a line of dominant size 7.5 stays a candidate and one of 7.0 is dropped as
// small print.
constexpr float kMinCandidateSizeRatio = 0.72f;
constexpr std::size_t kMaxCandidateWords = 12;
constexpr std::size_t kMinCandidateChars = 4, kMaxCandidateChars = 140;
// Keeps a year such as "2024." from counting as a section number, and bounds each parsed piece to
// 999 so that its value cannot overflow.
constexpr std::size_t kMaxNumberPieceDigits = 3;
// More than a fifth of the text lines as candidates: the style is the body's.
constexpr std::size_t kTooManyPercent = 20;
// A style group may hold a fifth of the text lines but at least 4: 100 lines allow 20 members, 12
// lines allow 4 rather than 2.
constexpr std::size_t kLargestGroupDivisor = 5, kMinLargestGroup = 4;
constexpr std::uint32_t kMaxLevel = 6, kMaxFallbackTier = 5;
constexpr float kHierarchySizeRatio = 1.05f;
// Nesting numbers this close on one page are a list, not headings.
constexpr std::size_t kMinHierarchyDistance = 3;
constexpr float kMinSpread = 0.4f;
constexpr float kRowGap = 24.0f;
constexpr float kSameRowDy = 2.0f;
constexpr std::size_t kMinSidebarDistance = 4;
// Four buckets are about 96 units of x, so a slight indent does not count as a separate column.
constexpr std::int32_t kMinSidebarBucketShift = 4;
constexpr float kSidebarSizeRatio = 0.95f;
constexpr std::array<std::string_view, 15> kRunOnWords = {"a",  "an", "and", "as", "at",   "by",   "for", "from",
                                                          "in", "of", "on",  "or", "the", "to", "with"};

// `line` indexes the input lines, and `numbering_depth` stays 0 without a numbering. `style` is
// the grouping key, so only candidates with equal font, bucket and weight are ever compared with
// each other.
struct Candidate {
  VisualStyle style;
  std::size_t numbering_depth = 0;
  std::uint8_t numbering_kind = 0;
  std::optional<std::vector<std::uint32_t>> numbering;
  std::size_t line = 0;
  float size = 0;
  std::string text;  // trimmed
};

using base::text::is_ascii_digit;

// The line must have at least one item; callers check this before asking for the bucket.
std::int32_t x_bucket(const TextLine& line) { return common::round_to_i32(line.items.front().x / kBucketWidth); }

// The pieces are views into `s` and empty ones are kept: "2.1" gives "2" and "1", "2..1" gives an
// empty middle piece, and an empty input gives one empty piece. Each caller decides what an empty
// piece means.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find('.', start);
    out.push_back(s.substr(start, p == s.npos ? s.npos : p - start));
    if (p == s.npos) return out;
    start = p + 1;
  }
}

// `kind` is 0 for dotted decimals and 1 for roman numerals, which keeps "IV." and "4." from being
// treated as the same number.
struct Numbering {
  std::vector<std::uint32_t> numbers;
  std::uint8_t kind = 0;
};

// The numbering token of the first word ("2.1.", "IV.", "3)"), if any.
std::optional<Numbering> numbering_of(std::string_view first_word) {
  auto is_mark = [](char c) { return c == '.' || c == ')' || c == ':'; };
  // The closing mark is required, so a line opening with a bare count such as "12 items" carries
  // no numbering.
  if (first_word.empty() || !is_mark(first_word.back())) return std::nullopt;
  std::string_view rest = first_word;
  while (!rest.empty() && is_mark(rest.back())) rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  Numbering n;
  bool dotted = true;
  for (std::string_view piece : split_dots(rest)) {
    // An empty piece rejects the token as a decimal, so "2..1." is no numbering. Trailing marks
    // are gone by now, so "2.1." splits cleanly into 2 and 1.
    if (piece.empty() || piece.size() > kMaxNumberPieceDigits || !std::all_of(piece.begin(), piece.end(), is_ascii_digit)) {
      dotted = false;
      break;
    }
    std::uint32_t v = 0;
    for (char c : piece) v = v * 10 + static_cast<std::uint32_t>(c - '0');
    n.numbers.push_back(v);
  }
  if (dotted) return n;
  // `n` may hold pieces read before the decimal parse failed, so the roman result is built afresh.
  // It has a single number, hence depth 1, and can therefore find no nesting partner in
  // hierarchy_set; such a line is promoted through the sidebar route alone.
  if (auto v = roman_numeral_value(rest)) return Numbering{{*v}, 1};
  return std::nullopt;
}

// A later word that is a dotted figure ("2.5", "(1.3)"): a table row or a
// line of values, not a numbered heading.
bool has_dotted_figure(const std::vector<std::string>& words) {
  // Starts at the second word because the first is the line's own numbering, which may itself be
  // dotted.
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string_view w = words[i];
    auto keep = [](char c) { return is_ascii_digit(c) || c == '.'; };
    while (!w.empty() && !keep(w.front())) w.remove_prefix(1);
    while (!w.empty() && !keep(w.back())) w.remove_suffix(1);
    std::size_t pieces = 0;
    bool digits = true;
    for (std::string_view p : split_dots(w)) {
      // Skipping empty pieces makes a sentence-ending "5." count as one piece and pass, whereas
      // "2.5" has two and is reported. A word without digits is trimmed to nothing and has none.
      if (p.empty()) continue;
      ++pieces;
      digits = digits && std::all_of(p.begin(), p.end(), is_ascii_digit);
    }
    if (pieces >= 2 && digits) return true;
  }
  return false;
}

// Judges each word by its first letter, skipping words that have none, and asks for at least half
// in upper case. "Notes on the Text" passes with 2 of 4, "Notes on the text" fails with 1 of 4,
// and a text without letters fails because the divisor is held at 1 or more.
bool capitalised_enough(const std::vector<std::string>& words) {
  std::size_t n = 0, c = 0;
  for (const auto& w : words) {
    const auto cs = fonts::text::decode_utf8(w);
    auto first = std::find_if(cs.begin(), cs.end(), fonts::text::is_letter);
    if (first == cs.end()) continue;
    ++n;
    if (fonts::text::is_uppercase(*first)) ++c;
  }
  return 2 * c >= std::max<std::size_t>(n, 1);
}

// Returns nothing for an empty map; otherwise some key wins even if all weights are 0. The
// ascending order of std::map is what makes the tie rule hold.
template <typename Key>
std::optional<Key> heaviest_key(const std::map<Key, std::uint64_t>& weights) {
  std::optional<Key> best;
  std::uint64_t best_weight = 0;
  for (const auto& [key, weight] : weights) {
    if (!best || weight > best_weight) best = key, best_weight = weight;  // ties: the smallest key
  }
  return best;
}

// Per page, the lines with items ordered by height, with sparse tables of
// the minimum and maximum first-item x over any run of them: answers "is
// there a line within 2 of this height whose x differs by 24 or more".
class RowIndex {
 public:
  // Keeps a reference to `lines`, which must outlive the index unchanged. Only row lists are
  // gathered here; the sorted tables of a page are built when it is first queried.
  explicit RowIndex(const std::vector<TextLine>& lines) : lines_(lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].items.empty() && std::isfinite(lines[i].y)) rows_[lines[i].page].push_back(i);
    }
  }

  // `member` must be a line with items. The member normally lies in its own run, where it
  // contributes a distance of 0 and so cannot trigger the answer by itself.
  bool row_shares_height(std::size_t member) {
    const TextLine& m = lines_[member];
    const float y = m.y, x = m.items.front().x;
    if (!std::isfinite(y) || std::isnan(x)) return false;
    Page& p = page(m.page);
    // |dy| <= 2 as floats compute it: monotone in the other height, so the
    // qualifying rows are one run of the sorted list.
    const auto lo = std::partition_point(p.ys.begin(), p.ys.end(),
                                         [&](float v) { return v < y && !(y - v <= kSameRowDy); });
    const auto hi = std::partition_point(lo, p.ys.end(), [&](float v) { return v <= y || v - y <= kSameRowDy; });
    // range() needs a non-empty run, so an empty one has to leave here.
    if (lo >= hi) return false;
    const auto a = static_cast<std::size_t>(lo - p.ys.begin()), b = static_cast<std::size_t>(hi - p.ys.begin());
    const auto [mn, mx] = p.range(a, b);
    // If any x in the run is 24 or more away, the minimum or the maximum is too, so the two
    // extremes settle the question. For a member at x 72 and a run spanning 72 to 300, 228 passes.
    return mx - x >= kRowGap || x - mn >= kRowGap;
  }

 private:
  struct Page {
    std::vector<float> ys;  // ascending, finite
    // mins[k][i] and maxs[k][i] cover the 2^k rows starting at row i, in the order of `ys`.
    std::vector<std::vector<float>> mins, maxs;

    // Covers [a, b), with b > a, by two overlapping windows of the largest power of two that fits.
    // For a = 2 and b = 7, k is 2 and w is 4, so rows 2 to 5 and 3 to 6 are combined; the overlap
    // is harmless for a minimum or maximum.
    std::pair<float, float> range(std::size_t a, std::size_t b) const {
      std::size_t k = 0;
      while ((std::size_t{2} << k) <= b - a) ++k;
      const std::size_t w = std::size_t{1} << k;
      return {std::min(mins[k][a], mins[k][b - w]), std::max(maxs[k][a], maxs[k][b - w])};
    }
  };

  // Builds the page's tables on first use and caches them. The returned reference survives later
  // insertions, since unordered_map does not move its elements.
  Page& page(std::uint32_t number) {
    auto it = pages_.find(number);
    if (it != pages_.end()) return it->second;
    std::vector<std::pair<float, float>> rows;
    for (std::size_t i : rows_[number]) rows.emplace_back(lines_[i].y, lines_[i].items.front().x);
    common::stable_sort(rows, [](const auto& l, const auto& r) { return common::total_less(l.first, r.first); });
    Page p;
    const float inf = std::numeric_limits<float>::infinity();
    p.mins.emplace_back();
    p.maxs.emplace_back();
    for (const auto& [y, x] : rows) {
      p.ys.push_back(y);
      // A NaN x takes part in neither extreme.
      p.mins[0].push_back(std::isnan(x) ? inf : x);
      p.maxs[0].push_back(std::isnan(x) ? -inf : x);
    }
    // Each level is made from pairs of windows of the level below, as far as a window still fits:
    // 5 rows give levels of 5, 4 and 2 entries.
    for (std::size_t k = 1; (std::size_t{1} << k) <= rows.size(); ++k) {
      const std::size_t half = std::size_t{1} << (k - 1), n = rows.size() - (std::size_t{1} << k) + 1;
      std::vector<float> mn(n), mx(n);
      for (std::size_t i = 0; i < n; ++i) {
        mn[i] = std::min(p.mins[k - 1][i], p.mins[k - 1][i + half]);
        mx[i] = std::max(p.maxs[k - 1][i], p.maxs[k - 1][i + half]);
      }
      p.mins.push_back(std::move(mn));
      p.maxs.push_back(std::move(mx));
    }
    return pages_.emplace(number, std::move(p)).first->second;
  }

  const std::vector<TextLine>& lines_;
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> rows_;  // lines with items and a finite y
  std::unordered_map<std::uint32_t, Page> pages_;
};

// Items are sorted by x first, as neighbours on the page need not be neighbours in the list. An
// item at x 72 with width 40 ends at 112, so a next item at 136 is a gap of 24 and counts. A
// negative width is taken as 0.
bool gap_inside_line(const TextLine& line) {
  std::vector<const common::TextItem*> items;
  for (const auto& item : line.items) items.push_back(&item);
  common::stable_sort(items, [](const auto* a, const auto* b) { return common::total_less(a->x, b->x); });
  for (std::size_t i = 1; i < items.size(); ++i) {
    const auto* prev = items[i - 1];
    if (items[i]->x - (prev->x + std::max(prev->width, 0.0f)) >= kRowGap) return true;
  }
  return false;
}

// Signs of running text or of a table row in a group member.
bool shows_running_text(const Candidate& c, const std::vector<TextLine>& lines, RowIndex& rows) {
  const std::string_view t = c.text;
  // A trailing hyphen suggests a word broken across lines, which a complete label would not have.
  if (!t.empty() && t.back() == '-') return true;
  const auto words = fonts::text_utils::words(t);
  if (!words.empty()) {
    const std::string last = fonts::text_utils::ascii_lower(words.back());
    if (std::find(kRunOnWords.begin(), kRunOnWords.end(), last) != kRunOnWords.end()) return true;
  }
  // A single letter followed by digits, as in "A 12", reads as a table cell pair rather than a
  // label.
  if (words.size() == 2) {
    const auto first = fonts::text::decode_utf8(words[0]);
    const std::string& second = words[1];
    if (first.size() == 1 && fonts::text::is_letter(first[0]) && std::all_of(second.begin(), second.end(), is_ascii_digit)) {
      return true;
    }
  }
  if (gap_inside_line(lines[c.line])) return true;
  // Asked last because it may have to build the page's tables, while the tests above look at this
  // line alone.
  return rows.row_shares_height(c.line);
}

using NumberKey = std::pair<std::uint8_t, std::vector<std::uint32_t>>;
// Unsigned arithmetic wraps by definition, and key equality still decides a match, so a collision
// costs time but not correctness.
struct NumberKeyHash {
  std::size_t operator()(const NumberKey& k) const {
    std::size_t h = k.first;
    for (std::uint32_t v : k.second) h = h * 1000003u ^ v;
    return h;
  }
};

// Members whose number nests with another kept member's ("2." and "2.1."),
// unless the two stand on one page within three lines of each other.
std::unordered_set<std::size_t> hierarchy_set(const std::vector<const Candidate*>& kept,
                                              const std::vector<TextLine>& lines) {
  // Full numbering -> members; proper prefix -> members that extend it.
  std::unordered_map<NumberKey, std::vector<const Candidate*>, NumberKeyHash> exact, extending;
  // Every entry of `kept` must have a numbering, as it is dereferenced unchecked. Both maps are
  // filled before any pairing, so a parent finds children that come later. "2.1.3." is filed in
  // `exact` under 2.1.3 and in `extending` under 2 and 2.1.
  for (const Candidate* c : kept) {
    const auto& n = *c->numbering;
    exact[{c->numbering_kind, n}].push_back(c);
    for (std::size_t d = 1; d < n.size(); ++d) {
      extending[{c->numbering_kind, std::vector<std::uint32_t>(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(d))}]
          .push_back(c);
    }
  }
  auto too_close = [&](const Candidate* a, const Candidate* b) {
    const std::size_t dist = a->line > b->line ? a->line - b->line : b->line - a->line;
    return lines[a->line].page == lines[b->line].page && dist < kMinHierarchyDistance;
  };
  // Only members within three lines of `c` can be too close, and line
  // indices are distinct, so each scan stops within a few steps.
  auto any_partner = [&](const Candidate* c, const std::vector<const Candidate*>& others) {
    return std::any_of(others.begin(), others.end(), [&](const Candidate* o) { return !too_close(c, o); });
  };
  std::unordered_set<std::size_t> set;
  for (const Candidate* c : kept) {
    const auto& n = *c->numbering;
    bool paired = false;
    // Any ancestor will do, so "2.1.3." pairs with "2." even when "2.1." is absent. Siblings such
    // as "2.1." and "2.2." do not pair with each other.
    for (std::size_t d = 1; d < n.size() && !paired; ++d) {
      auto it = exact.find({c->numbering_kind, std::vector<std::uint32_t>(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(d))});
      paired = it != exact.end() && any_partner(c, it->second);
    }
    // Without an ancestor, a descendant serves as well; this is how the top-level "2." gets in.
    if (!paired) {
      auto it = extending.find({c->numbering_kind, n});
      paired = it != extending.end() && any_partner(c, it->second);
    }
    if (paired) set.insert(c->line);
  }
  return set;
}

}  // namespace

// Measures the body's font and column, filters lines into candidates, groups these by style, then
// tests each group for the sidebar and numbering routes. The result holds promoted lines only and
// is empty when nothing qualifies.
HeadingLevels promote_heading_sequences(const std::vector<TextLine>& lines, float base,
                                        const std::vector<float>& tiers, const LineIndexSet& isolated,
                                        const LineIndexSet& excluded) {
  auto& log = markdown::log::heading();
  HeadingLevels result;
  if (lines.empty()) return result;

  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& line : lines) texts.push_back(std::string(fonts::text_utils::trim_ws(markdown::line_plain_text(line))));

  std::map<std::string, std::uint64_t> font_weights;
  std::map<std::int32_t, std::uint64_t> bucket_weights;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    for (const auto& item : line.items) {
      // Bold items are left out so that many bold labels cannot pass as the body font they are
      // later compared with.
      if (!item.bold) font_weights[item.font] += fonts::text::char_count(fonts::text_utils::trim_ws(item.text));
    }
    if (!line.items.empty() && !line_is_bold(line)) bucket_weights[x_bucket(line)] += fonts::text::char_count(texts[i]);
  }
  const std::optional<std::string> body_font = heaviest_key(font_weights);
  const std::optional<std::int32_t> body_bucket = heaviest_key(bucket_weights);

  std::vector<Candidate> candidates;
  std::size_t text_lines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    const std::string& t = texts[i];
    if (excluded.count(i)) {
      log.trace("heading sequence excludes line {}: {}", i, t);
      continue;
    }
    if (line.items.empty()) continue;
    // Counted before the filters below, so that the share of candidates is measured against all
    // lines with items that are not excluded.
    ++text_lines;
    const auto size = line_dominant_size(line);
    // The negated comparison also drops the line when `base` is NaN.
    if (!size || !(*size >= kMinCandidateSizeRatio * base)) continue;
    const auto words = fonts::text_utils::words(t);
    const auto numbering = words.empty() ? std::nullopt : numbering_of(words.front());
    if (numbering && has_dotted_figure(words)) continue;
    const std::size_t chars = fonts::text::char_count(t);
    if (words.empty() || words.size() > kMaxCandidateWords || chars < kMinCandidateChars ||
        chars > kMaxCandidateChars || !fonts::text_utils::contains_letter(t)) {
      continue;
    }
    if (t.back() == '.' || t.back() == ',' || t.back() == ';') continue;
    if (classify::starts_with_bullet(t) || classify::is_caption(t) || analysis::ends_with_leader_page_number(t) ||
        analysis::disqualifies_heading(t)) {
      continue;
    }
    if (!numbering && classify::is_list_item(t)) continue;
    const bool bold = line_is_bold(line);
    // A numbering or bold type is evidence enough; a plain line must at least be capitalised like
    // a title.
    if (!numbering && !bold && !capitalised_enough(words)) continue;
    Candidate c;
    c.style = VisualStyle{line_dominant_font(line), x_bucket(line), bold};
    if (numbering) {
      c.numbering_depth = numbering->numbers.size();
      c.numbering_kind = numbering->kind;
      c.numbering = numbering->numbers;
    }
    c.line = i;
    c.size = *size;
    c.text = t;
    // The guard spares building the style string for each candidate when tracing is off.
    if (log.should_log(spdlog::level::trace)) {
      log.trace("heading sequence candidate {}: page={} style={} size={:.1f} isolated={} text={}", i, line.page,
                debug_string(c.style), c.size, isolated.count(i) != 0, t);
    }
    candidates.push_back(std::move(c));
  }
  log.debug("heading sequence: {} lines, {} candidates, {} excluded", lines.size(), candidates.size(), excluded.size());

  // With 100 text lines, 20 candidates are accepted and 21 are too many. This closes the sidebar
  // route only; numbered members can still be promoted.
  const bool too_many = candidates.size() * 100 > text_lines * kTooManyPercent;
  const std::size_t largest_group = std::max(text_lines / kLargestGroupDivisor, kMinLargestGroup);
  // Places unnumbered labels one level below the tiers in use, between 2 and 6: no tiers give 2,
  // three give 4, five or more give 6.
  const std::uint32_t fallback_level =
      static_cast<std::uint32_t>(std::min<std::size_t>(std::max<std::size_t>(tiers.size(), 1), kMaxFallbackTier)) + 1;

  // Groups point into `candidates`, which must not grow from here on. Members stay in ascending
  // line order, which the unsigned distance check of the sidebar test relies on.
  std::vector<std::vector<const Candidate*>> groups;
  std::unordered_map<VisualStyle, std::size_t, VisualStyleHash> group_of;
  for (const auto& c : candidates) {
    auto [it, fresh] = group_of.emplace(c.style, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(&c);
  }

  RowIndex rows(lines);
  for (const auto& members : groups) {
    if (members.size() < 2 || members.size() > largest_group) continue;
    const VisualStyle& style = members.front()->style;
    // Without any non-bold text there is no body font, and every style counts as different from
    // it.
    const bool other_font = !body_font || style.font != *body_font;
    const bool blocked = !(style.bold && !too_many && other_font);

    std::vector<const Candidate*> kept;
    for (const Candidate* c : members) {
      // A numbered member needs a second sign, either a size 5% above the body or bold in another
      // font, so that ordinary numbered list entries are not paired up.
      if (c->numbering && (c->size >= kHierarchySizeRatio * base || (c->style.bold && other_font))) kept.push_back(c);
    }
    const std::unordered_set<std::size_t> hierarchy = hierarchy_set(kept, lines);

    float lo = members.front()->size, hi = lo;
    std::unordered_set<std::string> distinct;
    for (const Candidate* c : members) {
      lo = std::min(lo, c->size);
      hi = std::max(hi, c->size);
      // Compared in lower case, so one label repeated in different capitals does not count as two
      // texts.
      distinct.insert(fonts::text::to_lower(c->text));
    }
    const float spread = hi - lo;
    bool sidebar = false;
    if (spread < kMinSpread && distinct.size() >= 2) {
      const bool running = std::any_of(members.begin(), members.end(),
                                       [&](const Candidate* c) { return shows_running_text(*c, lines, rows); });
      sidebar = !running && !blocked;
    } else {
      // Also reached by a group of even size with a single distinct text; the spread test then
      // keeps it out.
      sidebar = !blocked && spread >= kMinSpread;
    }
    if (sidebar) {
      const std::uint32_t page = lines[members.front()->line].page;
      for (std::size_t k = 0; k < members.size() && sidebar; ++k) {
        // All members must share the first one's page, be smaller than the body, and lie at least
        // 4 lines apart; the k == 0 test guards the access to the previous member.
        sidebar = lines[members[k]->line].page == page && members[k]->size < kSidebarSizeRatio * base &&
                  (k == 0 || members[k]->line - members[k - 1]->line >= kMinSidebarDistance);
      }
      // The bucket is part of the style, so the first member speaks for all. Widening to 64 bits
      // keeps the difference of two extreme buckets from overflowing.
      sidebar = sidebar && body_bucket && std::abs(static_cast<std::int64_t>(members.front()->style.x_bucket) -
                                                   static_cast<std::int64_t>(*body_bucket)) >= kMinSidebarBucketShift;
    }
    for (const Candidate* c : members) {
      const bool in_hierarchy = hierarchy.count(c->line) != 0;
      if (!sidebar && !in_hierarchy) continue;
      log.debug("heading sequence promotes line {} via {} {}", c->line,
                in_hierarchy ? "numbering hierarchy" : "sidebar style", c->text);
      // A numbered line takes its depth as level whichever route promoted it: "2." becomes 1 and
      // "2.1." becomes 2, capped at 6.
      result[c->line] =
          c->numbering ? static_cast<std::uint32_t>(std::min<std::size_t>(c->numbering_depth, kMaxLevel)) : fallback_level;
    }
  }
  return result;
}

}  // namespace folioscan::markdown::heading
