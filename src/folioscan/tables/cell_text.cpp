/*
 * Builds the text of a table cell from positioned text items and reads the resulting script markup
 * back. Each joint between two items gets nothing, a space or a fraction slash, chosen from rise,
 * baseline, punctuation and gap. push_item_text adds one item at a time and keeps the last one in
 * a pointer the caller holds, while join_items_text works through a whole list. Both ask
 * script_items_need_space, but they treat its undecided answer differently. Splitting yields views
 * into the marked-up text, and stripping joins those views again.
 */
#include "folioscan/tables/cell_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"

namespace folioscan::tables {
namespace {

namespace chars = extractor::chars;

// Ratio of the larger font size a baseline shift must pass to separate items.
constexpr float kBaselineShare = 0.5f;
constexpr float kGapShare = 0.12f;

bool numeric_char(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  // No character between '9' and 0xB2 (superscript two) has a numeric type, so ICU is asked only
  // from there up. Superscript digits and ready-made fractions such as one half count as numeric.
  return c >= 0xB2 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool all_numeric(std::string_view text) {
  const auto t = chars::trim(text);
  if (t.empty()) return false;
  for (char32_t c : chars::to_u32(t))
    if (!numeric_char(c)) return false;
  return true;
}

// The rise is taken off so that raising or lowering an item does not itself count as distance
// between two baselines.
float key(const common::TextItem& it) { return extractor::rotated_baseline(it) - it.rise; }

bool ends_with_any(std::string_view s, std::string_view set) { return !s.empty() && set.find(s.back()) != std::string_view::npos; }

}  // namespace

bool is_closing_punctuation(std::optional<char32_t> c) {
  if (!c) return false;
  switch (*c) {
    case '!': case ')': case ',': case '.': case ':': case ';': case '?': case ']': case '}': return true;
    default: return false;
  }
}

void push_script_wrapped_text(std::string& out, const common::TextItem& item, std::string_view text) {
  if (item.rise > 0) {
    out += "<sup>";
    out += text;
    out += "</sup>";
  } else if (item.rise < 0) {
    out += "<sub>";
    out += text;
    out += "</sub>";
  } else {
    out += text;
  }
}

bool is_fraction_pair(const common::TextItem& prev, const common::TextItem& cur) {
  if (!(prev.rise > 0 && cur.rise < 0)) return false;
  // Written as a negated "within" test so that a NaN position fails it. With both fonts at size 6
  // the keys may lie up to 3 apart.
  if (!(std::fabs(key(prev) - key(cur)) <= std::fmax(prev.font_size, cur.font_size) * kBaselineShare)) return false;
  if (!all_numeric(prev.text) || !all_numeric(cur.text)) return false;
  // The two must overlap horizontally, as stacked digits do. A raised 1 spanning 10 to 14 and a
  // lowered 2 starting at 14 only touch, so they are no fraction.
  return cur.x < prev.x + prev.width && prev.x < cur.x + cur.width;
}

bool is_piece_of_word(const common::TextItem& a, const common::TextItem& b) {
  // A kerned pair ("T" and "o") may overlap by up to a tenth of the size.
  constexpr float kTouchShare = 0.15f, kTouchOverlap = 0.5f, kKernShare = 0.1f, kTouchBaseline = 0.5f;
  if (a.page != b.page || a.rotation != 0 || b.rotation != 0 || a.rise != b.rise) return false;
  if (!(std::fabs(a.y - b.y) <= kTouchBaseline)) return false;
  const float gap = b.x - (a.x + a.width), size = std::fmax(a.font_size, b.font_size);
  // At size 10 the gap may run from -1 to 1.5. At size 4 the half-point floor replaces the smaller
  // kerning share of 0.4. The pointer comparison holds only if trimming removed nothing from the
  // front of b.
  return gap >= -std::fmax(kTouchOverlap, kKernShare * size) && gap <= kTouchShare * size && !a.text.empty() &&
         !b.text.empty() && !chars::ends_with_white_space(a.text) && chars::trim(b.text).data() == b.text.data();
}

// The first rule that applies decides, so the order matters: the horizontal gap is measured only
// when neither baseline nor punctuation has settled the joint.
int script_items_need_space(const common::TextItem& prev, const common::TextItem& cur, std::string_view so_far,
                            std::string_view cur_text) {
  if (prev.rise == 0 && cur.rise == 0) return 2;
  if (is_fraction_pair(prev, cur)) return 0;
  const float larger = std::fmax(prev.font_size, cur.font_size);
  // Items on different lines are separated before punctuation is looked at, so even a closing
  // bracket that starts the next line gets its space. With sizes 10 and 6 the limit is 5.
  if (std::fabs(key(prev) - key(cur)) > larger * kBaselineShare) return 1;
  if (ends_with_any(so_far, " -([{")) return 0;
  if (!prev.text.empty() && prev.text.back() == ' ') return 0;
  // After a raised or lowered item so_far ends in a closing tag, which hides a hyphen or opening
  // bracket inside it. The previous item's own text is therefore checked too, with its trailing
  // white space taken off.
  std::string_view pt = prev.text;
  while (!pt.empty() && chars::ends_with_white_space(pt)) {
    std::size_t end = pt.size();
    chars::char_before(pt, end);
    pt = pt.substr(0, end);
  }
  if (ends_with_any(pt, "-([{")) return 0;
  if (!cur_text.empty() && cur_text.front() == ' ') return 0;
  const auto lead = chars::trim(cur_text);
  if (!lead.empty()) {
    if (lead.front() == '-') return 0;
    // Only the first byte is tested. Going through unsigned char keeps a UTF-8 lead byte a
    // positive value above ASCII, which matches none of the marks.
    if (is_closing_punctuation(static_cast<char32_t>(static_cast<unsigned char>(lead.front())))) return 0;
  }
  // Items may come in either horizontal order, so the gap is taken from the right edge of the left
  // one. At size 10 a gap of 1.2 earns a space; an overlap is negative and does not.
  const bool prev_left = prev.x <= cur.x;
  const auto& l = prev_left ? prev : cur;
  const auto& r = prev_left ? cur : prev;
  return r.x - (l.x + l.width) >= kGapShare * larger ? 1 : 0;
}

}  // namespace folioscan::tables

namespace folioscan::tables::cell_text {
namespace {

namespace chars = extractor::chars;
constexpr float kSizeRatio = 0.85f;
constexpr float kBaselineDiff = 1.0f;

// Where a tag next occurs at or after a cursor that only moves forward. A
// place found stays valid until the cursor passes it, so each tag is searched
// for over every byte at most once: a text full of unmatched opening tags is
// split in linear time instead of being rescanned to its end for each one.
class NextTag {
 public:
  NextTag(std::string_view text, std::string_view tag) : text_(text), tag_(tag) {}
  std::size_t from(std::size_t cursor) {
    // A failed search is final: if the tag does not occur from an earlier cursor on, it cannot
    // occur from a later one.
    if (!searched_ || (at_ != std::string_view::npos && at_ < cursor)) {
      at_ = text_.find(tag_, cursor);
      searched_ = true;
    }
    return at_;
  }

 private:
  std::string_view text_, tag_;
  std::size_t at_ = std::string_view::npos;
  bool searched_ = false;
};

}  // namespace

// `previous` belongs to one cell and starts as null. It keeps the address of the item, so the
// items must stay in place until the cell is finished. Blank text changes neither the cell nor
// `previous`.
void push_item_text(std::string& cell, const common::TextItem*& previous, const common::TextItem& item,
                    std::string_view text) {
  if (chars::trim(text).empty()) return;
  if (!cell.empty()) {
    if (previous) {
      // Undecided (2) counts as a space here, unlike in join_items_text. A fraction pair answers
      // 0, so its slash stands directly between the two scripts.
      if (tables::script_items_need_space(*previous, item, cell, text) != 0) cell += ' ';
      if (tables::is_fraction_pair(*previous, item)) cell += '/';
    } else {
      cell += ' ';
    }
  }
  tables::push_script_wrapped_text(cell, item, text);
  previous = &item;
}

std::string join_items_text(const std::vector<const common::TextItem*>& items) {
  std::string out;
  const common::TextItem* prev = nullptr;
  for (const auto* it : items) {
    const auto t = chars::trim(it->text);
    if (t.empty()) continue;
    if (prev) {
      const int r = tables::script_items_need_space(*prev, *it, out, t);
      bool space = r == 1;
      if (r == 2 && tables::is_piece_of_word(*prev, *it)) {
        space = false;
      } else if (r == 2) {
        const char last = out.empty() ? '\0' : out.back();
        const float a = prev->font_size / it->font_size, b = it->font_size / prev->font_size;
        // A size and baseline change together mark a small shifted item that joins without a
        // space. Size 7 beside 10 gives 0.7, below the limit, but the baselines must also differ
        // by more than one unit.
        const bool sizes_differ = a < kSizeRatio || b < kSizeRatio;
        const bool baselines_differ = std::fabs(it->y - prev->y) > kBaselineDiff;
        space = !(last == '-' || t.front() == '-' || last == '(' || last == '[' || last == '{' ||
                  (sizes_differ && baselines_differ) || t.front() == ')' || t.front() == ']' || t.front() == '}');
      }
      if (space) out += ' ';
      if (tables::is_fraction_pair(*prev, *it)) out += '/';
    }
    tables::push_script_wrapped_text(out, *it, t);
    prev = it;
  }
  return out;
}

std::string item_text_with_script_markup(const common::TextItem& item, std::string_view text) {
  std::string out;
  tables::push_script_wrapped_text(out, item, text);
  return out;
}

bool has_script_markup(std::string_view text) {
  return text.find("<sup>") != std::string_view::npos || text.find("<sub>") != std::string_view::npos;
}

std::vector<ScriptSegment> split_script_segments(std::string_view text) {
  constexpr std::string_view kSup = "<sup>", kSub = "<sub>", kSupEnd = "</sup>", kSubEnd = "</sub>";
  constexpr std::size_t npos = std::string_view::npos;
  NextTag sup(text, kSup), sub(text, kSub), sup_end(text, kSupEnd), sub_end(text, kSubEnd);
  std::vector<ScriptSegment> out;
  std::size_t pos = 0;
  // An opening tag without its closing tag is dropped; the text after it
  // stays plain.
  while (pos < text.size()) {
    const std::size_t a = sup.from(pos), b = sub.from(pos);
    if (a == npos && b == npos) {
      out.push_back({false, text.substr(pos)});
      break;
    }
    // The nearer opening tag wins; both are known not to be npos at once by now.
    const bool is_sup = b == npos || (a != npos && a < b);
    const std::size_t at = is_sup ? a : b;
    if (at > pos) out.push_back({false, text.substr(pos, at - pos)});
    // Both opening tags have the same length, as have both closing tags, so one constant serves
    // either kind.
    pos = at + kSup.size();
    // Only the closing tag of the same kind ends the segment, so a tag of the other kind inside
    // stays in its text.
    const std::size_t close = (is_sup ? sup_end : sub_end).from(pos);
    if (close == npos) continue;
    out.push_back({true, text.substr(pos, close - pos)});
    pos = close + kSupEnd.size();
  }
  return out;
}

// `text` must not view `storage`, which is cleared before `text` is split.
std::string_view strip_script_markup(std::string_view text, std::string& storage) {
  if (!has_script_markup(text)) return text;
  storage.clear();
  storage.reserve(text.size());
  for (const auto& s : split_script_segments(text)) storage += s.text;
  return storage;
}

std::string strip_script_markup(const std::string& text) {
  if (!has_script_markup(text)) return text;
  std::string out;
  strip_script_markup(text, out);
  return out;
}

// One character outside the set rejects the whole text: "(1, 2)" passes, "1a" does not. Blank text
// is no marker, and a digit is not required.
bool is_note_marker(std::string_view text) {
  const auto t = chars::trim(text);
  if (t.empty()) return false;
  for (char32_t c : chars::to_u32(t)) {
    if (c >= '0' && c <= '9') continue;
    if (c >= 0xB2 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE) continue;
    switch (c) {
      case ' ': case '(': case ')': case '*': case ',': case '[': case ']':
      case 0xA7: case 0xB6: case 0x2020: case 0x2021: continue;
      default: return false;
    }
  }
  return true;
}

}  // namespace folioscan::tables::cell_text
