// Running header and footer rows. The page-number rules remove the numbers of
// a header such as "Journal of Examples ... 12" but judge the words beside
// them one page at a time, where they cannot be told from text. Across pages
// they can: a margin row that loses a page number and keeps the same words at
// the same height on many pages is page furniture as a whole. As with other
// repeated margin texts, the first page that prints it keeps it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/layout/page_number_passes.h"

namespace folioscan::layout::page_numbers {
namespace {

// Shorter texts ("Draft", "Page") repeat by nature.
constexpr std::size_t kMinRowLetters = 8;

struct Occurrence {
  std::uint32_t page;
  float y;
  std::vector<std::size_t> words;
};

bool in_margin_band(float y) { return y < kBottomBand || y > kTopBand; }

std::size_t alphanumerics(const std::string& text) {
  std::size_t n = 0;
  for (char32_t c : extractor::chars::to_u32(text)) n += extractor::chars::is_letter(c) || extractor::chars::is_digit(c);
  return n;
}

}  // namespace

void flag_running_rows(const std::vector<common::TextItem>& items, std::uint32_t page_count, std::vector<bool>& flags) {
  // As many pages as a running line with numbers needs; a document shorter
  // than that shows its running row on every page (two at the least).
  const std::uint64_t need = std::min<std::uint64_t>(running_line_pages(page_count), page_count);
  if (need < 2) return;
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < items.size() && i < flags.size(); ++i) {
    const common::TextItem& it = items[i];
    if (it.kind != common::TextItemKind::Text && it.kind != common::TextItemKind::FormField) continue;
    if (extractor::chars::trim(it.text).empty() || !in_margin_band(it.y)) continue;
    pages[it.page].push_back(i);
  }
  if (pages.size() < need) return;
  std::map<std::string, std::vector<Occurrence>> rows;  // words of the row -> where it stands
  for (auto& [page, idx] : pages) {
    for (const auto& row : page_rows(items, std::move(idx))) {
      if (std::none_of(row.begin(), row.end(), [&](std::size_t i) { return flags[i]; })) continue;
      Occurrence o{page, items[row.front()].y, {}};
      std::string key;
      for (std::size_t i : row) {
        if (flags[i]) continue;
        o.words.push_back(i);
        for (const auto& w : fonts::text_utils::words(items[i].text)) key += (key.empty() ? "" : " ") + std::string(w);
      }
      if (o.words.empty() || alphanumerics(key) < kMinRowLetters) continue;
      rows[key].push_back(std::move(o));
    }
  }
  for (const auto& [key, occ] : rows) {
    if (occ.size() < need) continue;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    bool one_per_page = true;
    for (std::size_t k = 0; k < occ.size(); ++k) {
      lo = std::fmin(lo, occ[k].y);
      hi = std::fmax(hi, occ[k].y);
      one_per_page = one_per_page && (k == 0 || occ[k].page != occ[k - 1].page);
    }
    if (!one_per_page || !(hi - lo < kMaxRunningSpread)) continue;
    // Pages come in ascending order: the first occurrence keeps its words.
    for (std::size_t k = 1; k < occ.size(); ++k)
      for (std::size_t i : occ[k].words) flags[i] = true;
  }
}

}  // namespace folioscan::layout::page_numbers
