// The superscript and subscript pass.
#include "folioscan/extractor/scripts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "base/text/white_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/line_grouping.h"

namespace folioscan::extractor::scripts {
namespace {

// Runs tried for each candidate, newest first; older runs lie further left
// and rarely take a candidate, and the cap keeps a page of a million digits
// in bounded time.
constexpr std::size_t kMaxRunsTried = 64;
// Bounds the walk from a script to the base of its base, so that it ends whatever the links look
// like.
constexpr int kMaxBaseChain = 8;
// Items visited per run in the search for its base; a page whose items all
// share one baseline would otherwise make the search quadratic.
constexpr std::size_t kMaxBaseCandidates = 4096;

// Size of a script run to its base: TeX's script sizes reach about 0.73,
// a browser's reduced size 0.83.
constexpr float kMaxScriptRatio = 0.75f;
// Ratios between 0.75 and this are mild: 8.3 on a base of 10 is accepted only after the base and
// with a shift of at least 1.8, where a size of 7 needs 1.
constexpr float kMaxMildRatio = 0.86f;
constexpr float kMildShift = 0.18f;
// Of the base's size: how much nearer a base a script precedes must be to
// win over the one it follows.
constexpr float kFollowPreference = 0.1f;

// Indexed by digit value. A table is needed because superscript 1, 2 and 3 lie apart from the
// other digits in Unicode; the subscripts are contiguous.
constexpr char32_t kSuper[] = {0x2070, 0xB9, 0xB2, 0xB3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079};

// An item without a positive width is taken as half its font size per character, so "ab" at size
// 10 counts as 10 wide.
float eff_width(const common::TextItem& it) {
  if (it.width > 0) return it.width;
  return static_cast<float>(chars::char_count(it.text)) * it.font_size * 0.5f;
}
float right_of(const common::TextItem& it) { return it.x + eff_width(it); }

// The positive size also keeps the size ratio to a base free of division by zero.
bool eligible(const common::TextItem& it) {
  return (it.kind == common::TextItemKind::Text || it.kind == common::TextItemKind::Link) && it.font_size > 0 &&
         !chars::is_blank(it.text);
}

bool script_mark(char32_t c) {
  static constexpr char32_t kMarks[] = {0x23,   0x27,   0x28,   0x29,   0x2A,   0x2B,   0x2C,   0x2D,
                                        0x2E,   0x2F,   0x3A,   0x3B,   0x5B,   0x5D,   0x7B,   0x7D,
                                        0xA7,   0xA9,   0xAE,   0xB6,   0x2013, 0x2016, 0x2020, 0x2021,
                                        0x2032, 0x2033, 0x204E, 0x2122, 0x2212, 0x2217, 0x22C6};
  return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

bool alnum(char32_t c) { return chars::is_letter(c) || chars::is_digit(c); }

// The indices refer to the sorted items, which is why nothing is erased from that vector until the
// last step.
struct Attachment {
  std::vector<std::size_t> run;
  std::size_t base;
  bool follows;
};

}  // namespace

// Accepts up to eight characters with at most four letters, so "th" and "2+" pass and "hello" does
// not. White space or an unlisted sign such as "%" rules a text out.
bool is_script_candidate(std::string_view text) {
  // Eight characters take at most 32 bytes.
  if (text.empty() || text.size() > 32 || chars::trim(text).size() != text.size()) return false;
  if (text.empty() || chars::trim(text).size() != text.size()) return false;
  auto t = chars::to_u32(text);
  if (t.size() > 8) return false;
  std::size_t letters = 0;
  for (char32_t c : t) {
    if (base::text::is_white_space(c)) return false;
    if (chars::is_letter(c)) {
      ++letters;
      continue;
    }
    if (chars::is_digit(c) || script_mark(c)) continue;
    return false;
  }
  return letters <= 4;
}

// Puts the items in line order, then page by page chains small neighbouring texts into runs and
// finds each run's base. Only when all attachments are known are the texts changed, because the
// search relies on the original sizes, widths and texts.
std::vector<common::TextItem> detect_scripts(std::vector<common::TextItem> input) {
  if (input.size() < 2) return input;
  std::vector<common::TextItem> items;
  items.reserve(input.size());
  for (auto& line : group_items_into_lines(input)) {
    common::stable_sort(line, [&](std::size_t a, std::size_t b) { return common::total_less(input[a].x, input[b].x); });
    // From here on the items are moved out of the input, and indices refer to the new order.
    for (std::size_t i : line) items.push_back(std::move(input[i]));
  }
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (eligible(items[i])) pages[items[i].page].push_back(i);
  std::vector<Attachment> attachments;
  for (auto& [page, list] : pages) {
    std::vector<std::size_t> ylist = list;
    // The base search below finds its starting point by bisection, which needs this order by
    // height.
    common::stable_sort(ylist, [&](std::size_t a, std::size_t b) { return common::total_less(items[a].y, items[b].y); });
    float largest = 0;
    for (std::size_t i : ylist)
      if (!std::isnan(items[i].font_size)) largest = std::max(largest, items[i].font_size);
    // No accepted shift exceeds 0.6 of the base's size, so with a largest size of 20 no base lies
    // more than 12 away.
    const float window = 0.6f * largest;
    std::vector<std::size_t> cands;
    for (std::size_t i : ylist)
      if (is_script_candidate(items[i].text)) cands.push_back(i);
    // Going left to right, a candidate needs comparing only with the last item of a run.
    common::stable_sort(cands, [&](std::size_t a, std::size_t b) {
      if (common::total_less(items[a].x, items[b].x)) return true;
      if (common::total_less(items[b].x, items[a].x)) return false;
      return common::total_less(items[a].y, items[b].y);
    });
    std::vector<std::vector<std::size_t>> runs;
    for (std::size_t c : cands) {
      const common::TextItem& ci = items[c];
      bool placed = false;
      for (std::size_t r = runs.size(), tried = 0; r-- > 0 && tried < kMaxRunsTried; ++tried) {
        const common::TextItem& L = items[runs[r].back()];
        const float h = std::max(L.font_size, ci.font_size);
        const float gap = ci.x - right_of(L);
        // Members share a baseline within 0.75, and at size 10 the next may overlap by 10 or stand
        // off by 3.5.
        if (std::fabs(L.y - ci.y) <= 0.75f && gap >= -h && std::fabs(L.font_size - ci.font_size) <= 0.2f * h &&
            gap <= 0.35f * h) {
          runs[r].push_back(c);
          placed = true;
          break;
        }
      }
      if (!placed) runs.push_back({c});
    }
    for (auto& run : runs) {
      std::size_t chars_total = 0;
      for (std::size_t i : run) chars_total += chars::char_count(items[i].text);
      // Longer runs are more likely small text than a script, and stay as they are.
      if (chars_total > 12) continue;
      float a = 0, m = 0;
      for (std::size_t i : run) {
        m = std::max(m, items[i].font_size);
        auto t = chars::to_u32(items[i].text);
        if (std::any_of(t.begin(), t.end(), alnum)) a = std::max(a, items[i].font_size);
      }
      // Letters and digits set the size, as signs may be drawn larger. With digits of 7 and a
      // bracket of 8 the run counts as 7; with a bracket of 10 the difference passes a fifth and
      // 10 is used.
      const float ref = a > 0 && m - a <= 0.2f * m ? a : m;
      const common::TextItem& F = items[run.front()];
      const common::TextItem& R = items[run.back()];
      auto lo = std::lower_bound(ylist.begin(), ylist.end(), F.y - window, [&](std::size_t i, float v) {
        return common::total_less(items[i].y, v);
      });
      std::optional<std::size_t> best;
      float best_gap = 0;
      bool best_follows = false;
      std::size_t visited = 0;
      for (auto it = lo; it != ylist.end() && !(items[*it].y > F.y + window) && visited < kMaxBaseCandidates;
           ++it, ++visited) {
        const std::size_t b = *it;
        if (std::find(run.begin(), run.end(), b) != run.end()) continue;
        const common::TextItem& B = items[b];
        const float s = B.font_size;
        const float ratio = ref / s;
        if (!(ratio >= 0.4f && ratio <= kMaxMildRatio)) continue;
        // A browser's "smaller" size (five sixths) is close to the body size:
        // such a run counts only after its base and clearly raised or lowered.
        const bool mild = ratio > kMaxScriptRatio;
        const float dy = F.y - B.y;
        // On a base of size 10 a run may sit 1 to 6 above or 1 to 4.5 below; anything nearer
        // counts as the same baseline.
        if (!(dy >= -0.45f * s && dy <= 0.6f * s && std::fabs(dy) >= (mild ? kMildShift : 0.1f) * s)) continue;
        const float cb = (B.x + right_of(B)) * 0.5f, cr = (F.x + right_of(R)) * 0.5f;
        // The centres decide the side, so a script that overlaps its base still gets one.
        const bool follows = cr >= cb;
        if (mild && !follows) continue;
        float gap;
        auto bt = chars::to_u32(B.text);
        if (follows) {
          gap = F.x - right_of(B);
          // White space on the side facing the script means they are separate words.
          if (bt.empty() || base::text::is_white_space(bt.back())) continue;
        } else {
          gap = B.x - right_of(R);
          if (bt.empty() || base::text::is_white_space(bt.front())) continue;
        }
        if (!(gap >= -0.5f * s && gap <= 0.25f * s)) continue;
        // Overlaps count as touching, so a deeper overlap does not win over a base that just meets
        // the script.
        gap = std::max(gap, 0.0f);
        // A script between two items goes on the one it follows unless the
        // other is clearly closer: a unit's power sits between "(m" and ")".
        const float tie = follows == best_follows ? 0.01f : kFollowPreference * s;
        // With a base size of 10, a base the script follows may be up to 1 further away and still
        // replace one it precedes, which in turn must be nearer by more than 1 to win. On the same
        // side, the first found stays unless another is nearer by over 0.01.
        const bool closer = follows && !best_follows ? gap <= best_gap + tie : gap < best_gap - tie;
        if (!best || closer) {
          best = b, best_gap = gap, best_follows = follows;
        }
      }
      if (best) attachments.push_back(Attachment{run, *best, best_follows});
    }
  }
  std::unordered_map<std::size_t, std::size_t> member;
  for (std::size_t k = 0; k < attachments.size(); ++k)
    for (std::size_t p : attachments[k].run) member[p] = k;
  // The offset is taken from the outermost base: for a base at 100, its script at 104 and a script
  // on that at 106, the last one's rise is 6, not 2.
  std::vector<float> base_y(attachments.size());
  for (std::size_t k = 0; k < attachments.size(); ++k) {
    std::size_t b = attachments[k].base;
    for (int step = 0; step < kMaxBaseChain; ++step) {
      auto it = member.find(b);
      if (it == member.end()) break;
      b = attachments[it->second].base;
    }
    base_y[k] = items[b].y;
  }
  std::vector<bool> removed(items.size());
  for (std::size_t k = 0; k < attachments.size(); ++k) {
    const Attachment& at = attachments[k];
    common::TextItem& B = items[at.base];
    common::TextItem& F = items[at.run.front()];
    const common::TextItem& R = items[at.run.back()];
    std::size_t nchars = 0;
    bool digits = true, style = true, remapped = false;
    for (std::size_t p : at.run) {
      const common::TextItem& it = items[p];
      for (char32_t c : chars::to_u32(it.text)) {
        ++nchars;
        digits = digits && c >= '0' && c <= '9';
      }
      // An underlined base may take a script without underline, but not the reverse, as folding
      // would lose the script's line.
      style = style && it.strikethrough == B.strikethrough && (it.underline == B.underline || (B.underline && !it.underline));
      remapped = remapped || it.symbols_remapped;
    }
    auto bt = chars::to_u32(B.text);
    bool neighbour = false;
    if (!bt.empty()) {
      if (at.follows) {
        const char32_t z = bt.back();
        // A base ending in a digit is not accepted, so a "2" raised after "10" stays an item with
        // a rise instead of being folded.
        neighbour = chars::is_letter(z) || std::u32string_view(U"!\"'),.:;?]}\u2019\u201D").find(z) != std::u32string_view::npos;
      } else {
        neighbour = chars::is_letter(bt.front());
      }
    }
    // Folding needs one to four plain digits and a base that is not part of a script itself; every
    // other run becomes a single item.
    if (digits && nchars <= 4 && style && neighbour && !member.count(at.base)) {
      const bool superscript = F.y > B.y + 0.1f * B.font_size;
      std::u32string s;
      for (std::size_t p : at.run)
        for (char32_t c : chars::to_u32(items[p].text))
          s.push_back(superscript ? kSuper[c - '0'] : static_cast<char32_t>(0x2080 + (c - '0')));
      // Taken before the text and width change, since the edge of an item without a width is
      // estimated from its text.
      const float right = std::max(right_of(R), right_of(B));
      B.symbols_remapped = B.symbols_remapped || remapped;
      if (at.follows) {
        B.text += chars::to_utf8(s);
        B.width = right - B.x;
      } else {
        B.text = chars::to_utf8(s) + B.text;
        const float nx = std::min(F.x, B.x);
        B.width = right - nx;
        B.x = nx;
      }
      for (std::size_t p : at.run) removed[p] = true;
    } else {
      const float r_right = right_of(R);
      std::string joined;
      for (std::size_t p : at.run) joined += items[p].text;
      F.text = std::move(joined);
      F.symbols_remapped = remapped;
      F.width = r_right - F.x;
      // Positive for raised runs, negative for lowered ones.
      F.rise = F.y - base_y[k];
      // The first item now carries the whole run's text and width, so the others would repeat it.
      for (std::size_t i = 1; i < at.run.size(); ++i) removed[at.run[i]] = true;
    }
  }
  std::vector<common::TextItem> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!removed[i]) out.push_back(std::move(items[i]));
  return out;
}

}  // namespace folioscan::extractor::scripts
