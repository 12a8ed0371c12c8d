#include "folioscan/tables/cell_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/item_text_utils.h"

namespace folioscan::types {
namespace {

namespace chars = extractor::chars;

// Ratio of the larger font size a baseline shift must pass to separate items.
constexpr float kBaselineShare = 0.5f;
constexpr float kGapShare = 0.12f;

bool numeric_char(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  return c >= 0xB2 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool all_numeric(std::string_view text) {
  const auto t = chars::trim(text);
  if (t.empty()) return false;
  for (char32_t c : chars::to_u32(t))
    if (!numeric_char(c)) return false;
  return true;
}

float key(const extractor::TextItem& it) { return rotated_baseline(it) - it.rise; }

bool ends_with_any(std::string_view s, std::string_view set) { return !s.empty() && set.find(s.back()) != std::string_view::npos; }

}  // namespace

bool is_closing_punctuation(std::optional<char32_t> c) {
  if (!c) return false;
  switch (*c) {
    case '!': case ')': case ',': case '.': case ':': case ';': case '?': case ']': case '}': return true;
    default: return false;
  }
}

void push_script_wrapped_text(std::string& out, const extractor::TextItem& item, std::string_view text) {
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

bool is_fraction_pair(const extractor::TextItem& prev, const extractor::TextItem& cur) {
  if (!(prev.rise > 0 && cur.rise < 0)) return false;
  if (!(std::fabs(key(prev) - key(cur)) <= std::max(prev.font_size, cur.font_size) * kBaselineShare)) return false;
  if (!all_numeric(prev.text) || !all_numeric(cur.text)) return false;
  return cur.x < prev.x + prev.width && prev.x < cur.x + cur.width;
}

int script_items_need_space(const extractor::TextItem& prev, const extractor::TextItem& cur, std::string_view so_far,
                            std::string_view cur_text) {
  if (prev.rise == 0 && cur.rise == 0) return 2;
  if (is_fraction_pair(prev, cur)) return 0;
  const float larger = std::max(prev.font_size, cur.font_size);
  if (std::fabs(key(prev) - key(cur)) > larger * kBaselineShare) return 1;
  if (ends_with_any(so_far, " -([{")) return 0;
  if (!prev.text.empty() && prev.text.back() == ' ') return 0;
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
    if (is_closing_punctuation(static_cast<char32_t>(static_cast<unsigned char>(lead.front())))) return 0;
  }
  const bool prev_left = prev.x <= cur.x;
  const auto& l = prev_left ? prev : cur;
  const auto& r = prev_left ? cur : prev;
  return r.x - (l.x + l.width) >= kGapShare * larger ? 1 : 0;
}

}  // namespace folioscan::types

namespace folioscan::tables::cell_text {
namespace {

namespace chars = extractor::chars;
constexpr float kSizeRatio = 0.85f;
constexpr float kBaselineDiff = 1.0f;

}  // namespace

void push_item_text(std::string& cell, const extractor::TextItem*& previous, const extractor::TextItem& item,
                    std::string_view text) {
  if (chars::trim(text).empty()) return;
  if (!cell.empty()) {
    if (previous) {
      if (types::script_items_need_space(*previous, item, cell, text) != 0) cell += ' ';
      if (types::is_fraction_pair(*previous, item)) cell += '/';
    } else {
      cell += ' ';
    }
  }
  types::push_script_wrapped_text(cell, item, text);
  previous = &item;
}

std::string join_items_text(const std::vector<const extractor::TextItem*>& items) {
  std::string out;
  const extractor::TextItem* prev = nullptr;
  for (const auto* it : items) {
    const auto t = chars::trim(it->text);
    if (t.empty()) continue;
    if (prev) {
      const int r = types::script_items_need_space(*prev, *it, out, t);
      bool space = r == 1;
      if (r == 2) {
        const char last = out.empty() ? '\0' : out.back();
        const float a = prev->font_size / it->font_size, b = it->font_size / prev->font_size;
        const bool sizes_differ = a < kSizeRatio || b < kSizeRatio;
        const bool baselines_differ = std::fabs(it->y - prev->y) > kBaselineDiff;
        space = !(last == '-' || t.front() == '-' || last == '(' || last == '[' || last == '{' ||
                  (sizes_differ && baselines_differ) || t.front() == ')' || t.front() == ']' || t.front() == '}');
      }
      if (space) out += ' ';
      if (types::is_fraction_pair(*prev, *it)) out += '/';
    }
    types::push_script_wrapped_text(out, *it, t);
    prev = it;
  }
  return out;
}

std::string item_text_with_script_markup(const extractor::TextItem& item, std::string_view text) {
  std::string out;
  types::push_script_wrapped_text(out, item, text);
  return out;
}

bool has_script_markup(std::string_view text) {
  return text.find("<sup>") != std::string_view::npos || text.find("<sub>") != std::string_view::npos;
}

std::vector<ScriptSegment> split_script_segments(std::string_view text) {
  constexpr std::size_t kOpen = 5, kClose = 6;
  std::vector<ScriptSegment> out;
  std::string_view rest = text;
  // Text kept from a dropped opening tag joins the plain text that follows.
  while (!rest.empty()) {
    const auto sup = rest.find("<sup>"), sub = rest.find("<sub>");
    if (sup == std::string_view::npos && sub == std::string_view::npos) {
      out.push_back({false, rest});
      break;
    }
    const bool is_sup = sub == std::string_view::npos || (sup != std::string_view::npos && sup < sub);
    const std::size_t at = is_sup ? sup : sub;
    if (at > 0) out.push_back({false, rest.substr(0, at)});
    rest = rest.substr(at + kOpen);
    const auto close = rest.find(is_sup ? "</sup>" : "</sub>");
    if (close == std::string_view::npos) continue;
    out.push_back({true, rest.substr(0, close)});
    rest = rest.substr(close + kClose);
  }
  return out;
}

std::string strip_script_markup(const std::string& text) {
  if (!has_script_markup(text)) return text;
  std::string out;
  out.reserve(text.size());
  for (const auto& s : split_script_segments(text)) out += s.text;
  return out;
}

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
