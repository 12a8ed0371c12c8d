// Visual-to-logical reordering with ICU's inverse bidirectional modes.
#include "folioscan/extractor/bidi_reorder.h"

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "folioscan/extractor/char_classes.h"

namespace folioscan::extractor::bidi {
namespace {

// Without a known word-gap ratio, a gap wider than this share of the font size
// separates two items in the visual stream.
constexpr float kDefaultGapRatio = 0.2f;
// Longer lines are left as they are: the algorithm is linear, but a line this
// long is no line of text anyone reads.
constexpr std::size_t kMaxLineChars = 1 << 16;

struct BidiDeleter {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

// Logical index of every UTF-16 unit of `visual` (the output position it moves
// to) and the logical text; empty on failure.
bool inverse(const icu::UnicodeString& visual, bool rtl, icu::UnicodeString& logical, std::vector<int32_t>& map) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiDeleter> b(ubidi_open());
  if (!b) return false;
  ubidi_setReorderingMode(b.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
  ubidi_setPara(b.get(), visual.getBuffer(), visual.length(), rtl ? UBIDI_RTL : UBIDI_LTR, nullptr, &err);
  if (U_FAILURE(err)) return false;
  const int32_t n = visual.length();
  std::vector<UChar> out(static_cast<std::size_t>(n) + 16);
  int32_t len = ubidi_writeReordered(b.get(), out.data(), static_cast<int32_t>(out.size()), UBIDI_DO_MIRRORING, &err);
  if (U_FAILURE(err) || len != n) return false;
  map.assign(static_cast<std::size_t>(n), 0);
  ubidi_getLogicalMap(b.get(), map.data(), &err);
  if (U_FAILURE(err)) return false;
  logical = icu::UnicodeString(out.data(), len);
  return true;
}

}  // namespace

std::string visual_to_logical(std::string_view visual, bool rtl) {
  std::string cleaned = chars::remove_fffe(visual);
  if (cleaned.empty() || cleaned.size() > kMaxLineChars) return cleaned;
  icu::UnicodeString v = icu::UnicodeString::fromUTF8(icu::StringPiece(cleaned.data(), static_cast<int32_t>(cleaned.size())));
  icu::UnicodeString logical;
  std::vector<int32_t> map;
  if (!inverse(v, rtl, logical, map)) return cleaned;
  std::string out;
  logical.toUTF8String(out);
  return out;
}

std::vector<std::pair<std::size_t, std::string>> reorder_rtl_line(const std::vector<const TextItem*>& items,
                                                                  bool word_gap_known, float ratio, bool rtl) {
  std::vector<std::pair<std::size_t, std::string>> result;
  // The visual stream in UTF-16 with the item of every unit (-1 for separators).
  icu::UnicodeString stream;
  std::vector<long> owner;
  float right = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = *items[i];
    std::string t = chars::remove_fffe(it.text);
    if (i > 0 && !t.empty()) {
      const float gap = it.x - right;
      const float threshold = (word_gap_known ? ratio : kDefaultGapRatio) * std::max(it.font_size, 1.0f);
      if (std::isfinite(threshold) && gap > threshold) {
        stream.append(static_cast<UChar>(0x20));
        owner.push_back(-1);
      }
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(t.data(), static_cast<int32_t>(t.size())));
    stream.append(u);
    owner.insert(owner.end(), static_cast<std::size_t>(u.length()), static_cast<long>(i));
    right = std::max(right, it.x + std::max(it.width, 0.0f));
  }
  icu::UnicodeString logical;
  std::vector<int32_t> map;
  const bool ok = stream.length() > 0 && static_cast<std::size_t>(stream.length()) <= kMaxLineChars &&
                  inverse(stream, rtl, logical, map);
  if (!ok) {
    for (std::size_t i = 0; i < items.size(); ++i) result.emplace_back(i, items[i]->text);
    return result;
  }
  // Per item: its units in logical order and where its first unit landed.
  std::vector<std::vector<int32_t>> units(items.size());
  for (std::size_t v = 0; v < owner.size(); ++v)
    if (owner[v] >= 0) units[static_cast<std::size_t>(owner[v])].push_back(map[v]);
  std::vector<std::pair<int32_t, std::size_t>> order;
  std::vector<std::size_t> empty;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (units[i].empty()) {
      empty.push_back(i);
      continue;
    }
    std::sort(units[i].begin(), units[i].end());
    order.emplace_back(units[i].front(), i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [first, i] : order) {
    icu::UnicodeString piece;
    for (int32_t l : units[i]) piece.append(logical.charAt(l));
    std::string text;
    piece.toUTF8String(text);
    result.emplace_back(i, std::move(text));
  }
  for (std::size_t i : empty) result.emplace_back(i, std::string());
  return result;
}

}  // namespace folioscan::extractor::bidi
