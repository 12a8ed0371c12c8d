// Levels from ICU on a prepared probe text; the reordering itself is our own, because
// ICU reverses single characters and would split a glyph's characters or put a mark
// before its letter.
#include "folioscan/extractor/bidi_reorder.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "folioscan/extractor/bidi_marks.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/text_classes.h"

namespace folioscan::extractor::bidi {
namespace {

using fonts::text_utils::kGlyphBoundary;

// Longer texts are left as they are: a pass per level over a text this long is no
// line of text anyone reads.
constexpr std::size_t kMaxLineChars = 1 << 16;

constexpr char32_t kZeroWidthSpace = 0x200B;

struct BidiDeleter {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

bool is_number_class(char32_t c) {
  const auto d = u_charDirection(static_cast<UChar32>(c));
  return d == U_EUROPEAN_NUMBER || d == U_ARABIC_NUMBER;
}

bool is_dash_like(char32_t c) {
  return u_charDirection(static_cast<UChar32>(c)) == U_EUROPEAN_NUMBER_SEPARATOR || (c >= 0x2010 && c <= 0x2015) ||
         c == 0x2212;
}

// What stands for entry i in the probe: one paragraph whatever the text holds, a dash
// between two numbers as a common separator so the numbers stay one run.
char32_t probe_char(const std::vector<CharEntry>& entries, std::size_t i) {
  const char32_t c = entries[i].ch;
  if (c == kGlyphBoundary) return kZeroWidthSpace;
  const auto d = u_charDirection(static_cast<UChar32>(c));
  if (d == U_BLOCK_SEPARATOR || d == U_SEGMENT_SEPARATOR) return U' ';
  if (i > 0 && i + 1 < entries.size() && is_dash_like(c)) {
    const char32_t before = entries[i - 1].ch, after = entries[i + 1].ch;
    if (before != kGlyphBoundary && after != kGlyphBoundary && is_number_class(before) && is_number_class(after))
      return U',';
  }
  return c;
}

// The final order of positions after reversing every run at level k or above, from the
// highest level down to 1.
std::vector<std::size_t> display_order(const std::vector<char32_t>& chars, const std::vector<std::uint8_t>& levels) {
  std::vector<std::size_t> order(chars.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::uint8_t highest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  for (unsigned k = highest; k >= 1; --k) reverse_runs_at_level(order, chars, levels, k);
  return order;
}

std::vector<std::uint8_t> own_levels(const std::vector<char32_t>& chars, bool rtl) {
  std::vector<CharEntry> entries;
  entries.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) entries.push_back(CharEntry{i, chars[i]});
  return resolve_levels(entries, rtl, chars.size());
}

char32_t mirrored(char32_t c, std::uint8_t level) {
  return (level % 2) ? static_cast<char32_t>(u_charMirror(static_cast<UChar32>(c))) : c;
}

}  // namespace

void reverse_run_by_clusters(std::vector<std::size_t>& order, std::size_t start, std::size_t end,
                             const std::vector<char32_t>& chars) {
  // Cluster starts, then the clusters written last to first.
  std::vector<std::size_t> starts;
  for (std::size_t j = start; j < end; ++j) {
    const char32_t c = chars[order[j]];
    const bool joins =
        j > start && (chars::is_combining(c) || c == kGlyphBoundary || chars[order[j - 1]] == kGlyphBoundary);
    if (!joins) starts.push_back(j);
  }
  std::vector<std::size_t> reversed;
  reversed.reserve(end - start);
  std::size_t cluster_end = end;
  for (auto s = starts.rbegin(); s != starts.rend(); ++s) {
    reversed.insert(reversed.end(), order.begin() + static_cast<std::ptrdiff_t>(*s),
                    order.begin() + static_cast<std::ptrdiff_t>(cluster_end));
    cluster_end = *s;
  }
  std::copy(reversed.begin(), reversed.end(), order.begin() + static_cast<std::ptrdiff_t>(start));
}

void reverse_runs_at_level(std::vector<std::size_t>& order, const std::vector<char32_t>& chars,
                           const std::vector<std::uint8_t>& levels, unsigned k) {
  for (std::size_t start = 0; start < order.size();) {
    if (levels[order[start]] < k) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < order.size() && levels[order[end]] >= k) ++end;
    reverse_run_by_clusters(order, start, end, chars);
    start = end;
  }
}

void undo_display_reordering(std::vector<std::size_t>& order, const std::vector<char32_t>& chars,
                             const std::vector<std::uint8_t>& levels) {
  const std::uint8_t highest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  for (unsigned k = 1; k <= highest; ++k) reverse_runs_at_level(order, chars, levels, k);
}

std::vector<std::uint8_t> resolve_levels(const std::vector<CharEntry>& entries, bool rtl, std::size_t n) {
  const std::uint8_t paragraph = rtl ? 1 : 0;
  std::vector<std::uint8_t> out(n, paragraph);
  if (entries.empty()) return out;
  icu::UnicodeString probe;
  probe.append(static_cast<UChar32>(rtl ? kRightToLeftMark : kLeftToRightMark));
  std::vector<int32_t> unit_of(entries.size());  // first UTF-16 unit of each entry
  for (std::size_t i = 0; i < entries.size(); ++i) {
    unit_of[i] = probe.length();
    probe.append(static_cast<UChar32>(probe_char(entries, i)));
  }
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiDeleter> b(ubidi_open());
  if (!b) return out;
  ubidi_setPara(b.get(), probe.getBuffer(), probe.length(), paragraph, nullptr, &err);
  if (U_FAILURE(err)) return out;
  const UBiDiLevel* levels = ubidi_getLevels(b.get(), &err);
  if (U_FAILURE(err) || !levels) return out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].item && *entries[i].item < n) out[*entries[i].item] = levels[unit_of[i]];
  }
  return out;
}

std::vector<char32_t> reorder_by_levels(const std::vector<char32_t>& chars, bool rtl) {
  if (chars.empty() || chars.size() > kMaxLineChars) return chars;
  const auto levels = own_levels(chars, rtl);
  const auto order = display_order(chars, levels);
  std::vector<char32_t> out;
  out.reserve(chars.size());
  for (std::size_t p : order) out.push_back(mirrored(chars[p], levels[p]));
  return out;
}

std::string reorder_text(std::string_view text, bool rtl) {
  const std::u32string u = chars::to_u32(text);
  const auto out = reorder_by_levels(std::vector<char32_t>(u.begin(), u.end()), rtl);
  return chars::to_utf8(std::u32string_view(out.data(), out.size()));
}

}  // namespace folioscan::extractor::bidi
