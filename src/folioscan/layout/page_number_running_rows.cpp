// Running header and footer rows. The page-number rules remove the numbers of
// a header such as "Journal of Examples ... 12" but judge the words beside
// them one page at a time, where they cannot be told from text. Across pages
// they can: a margin row that loses a page number and keeps the same words at
// the same height on many pages is page furniture as a whole; so is a title of
// one or two runs with no number that stands in the same margin row on every
// page but one. A short text ("Draft") is a running row only where it stands
// at the outer edge of every page. As with other repeated margin texts, the
// first page that prints it keeps it, unless it is set there as a head (a
// lone row of small or italic print at the page's top): a title is not.
// Heads that alternate (the book's title on even pages, the chapter's on
// odd ones) stand on the pages of one parity, and go on every one of them:
// a title is printed once, not on every other page.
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

// Shorter texts ("Draft", "Page") repeat by nature: they are running rows
// only at the outer edge of every page.
constexpr std::size_t kMinRowLetters = 8;
// A running title with no number is set as one run, or two (left and right);
// a row of more items repeated at the top of pages is a table's header.
constexpr std::size_t kMaxPlainRowItems = 2;

struct Occurrence {
  std::uint32_t page;
  float y;
  std::vector<std::size_t> words;
};

// Pages of one parity (odd or even) that a row may stand on: every one of
// them, or every one but one where there are more than three.
bool on_one_parity(const std::vector<Occurrence>& occ, std::uint32_t page_count) {
  if (occ.size() < 2) return false;
  const std::uint32_t parity = occ.front().page % 2;
  if (!std::all_of(occ.begin(), occ.end(), [&](const Occurrence& o) { return o.page % 2 == parity; })) return false;
  const std::uint64_t of_parity = parity == 1 ? (std::uint64_t{page_count} + 1) / 2 : page_count / 2;
  return occ.size() >= (of_parity > 3 ? of_parity - 1 : of_parity);
}

std::size_t alphanumerics(const std::string& text) {
  std::size_t n = 0;
  for (char32_t c : extractor::chars::to_u32(text)) n += extractor::chars::is_letter(c) || extractor::chars::is_digit(c);
  return n;
}

// Flags the words of every row standing on `need` pages or more, one a
// page, at heights within the running spread; pages come in ascending order,
// and the first occurrence keeps its words unless they are set as a head
// (`heads`: a title is not).
void flag_repeated_rows(const std::map<std::string, std::vector<Occurrence>>& rows, std::uint64_t need,
                        const std::vector<bool>& heads, std::vector<bool>& flags,
                        std::uint32_t parity_pages = 0) {
  for (const auto& [key, occ] : rows) {
    const bool alternating = occ.size() < need;
    if (alternating && !(parity_pages > 0 && on_one_parity(occ, parity_pages))) continue;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    bool one_per_page = true;
    for (std::size_t k = 0; k < occ.size(); ++k) {
      lo = std::fmin(lo, occ[k].y);
      hi = std::fmax(hi, occ[k].y);
      one_per_page = one_per_page && (k == 0 || occ[k].page != occ[k - 1].page);
    }
    if (!one_per_page || !(hi - lo < kMaxRunningSpread)) continue;
    const bool first_a_head = std::all_of(occ[0].words.begin(), occ[0].words.end(),
                                          [&](std::size_t i) { return i < heads.size() && heads[i]; });
    for (std::size_t k = first_a_head || alternating ? 0 : 1; k < occ.size(); ++k)
      for (std::size_t i : occ[k].words) flags[i] = true;
  }
}

}  // namespace

void flag_running_rows(const std::vector<common::TextItem>& items, std::uint32_t page_count, const std::vector<bool>& heads,
                       std::vector<bool>& flags, const PageBands& bands) {
  // As many pages as a running line with numbers needs; a document shorter
  // than that shows its running row on every page (two at the least).
  const std::uint64_t need = std::min<std::uint64_t>(running_line_pages(page_count), page_count);
  if (need < 2) return;
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < items.size() && i < flags.size(); ++i) {
    const common::TextItem& it = items[i];
    if (it.kind != common::TextItemKind::Text && it.kind != common::TextItemKind::FormField) continue;
    if (extractor::chars::trim(it.text).empty() || !bands_of(bands, it.page).holds(it.y)) continue;
    pages[it.page].push_back(i);
  }
  if (pages.size() < need) return;
  // Words of the row -> where it stands: rows that lost a number, and rows
  // with no number at all, which must stand on every page but one (every
  // page of two) to be a running title.
  std::map<std::string, std::vector<Occurrence>> numbered, plain, short_rows;
  for (auto& [page, idx] : pages) {
    const MarginBands band = bands_of(bands, page);
    const auto rows = page_rows(items, std::move(idx));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto& row = rows[r];
      const bool has_number = std::any_of(row.begin(), row.end(), [&](std::size_t i) { return flags[i]; });
      Occurrence o{page, items[row.front()].y, {}};
      std::string key;
      for (std::size_t i : row) {
        if (flags[i]) continue;
        o.words.push_back(i);
        for (const auto& w : fonts::text_utils::words(items[i].text)) key += (key.empty() ? "" : " ") + std::string(w);
      }
      if (o.words.empty()) continue;
      if (!has_number && o.words.size() > kMaxPlainRowItems) continue;
      if (alphanumerics(key) < kMinRowLetters) {
        // A short text ("Draft") is furniture only at the page's very edge.
        const bool outermost = o.y > band.top ? r == 0 : r + 1 == rows.size();
        if (outermost && fonts::text_utils::contains_letter(key)) short_rows[key].push_back(std::move(o));
        continue;
      }
      (has_number ? numbered : plain)[key].push_back(std::move(o));
    }
  }
  const std::uint64_t plain_need = std::max<std::uint64_t>(2, page_count > 2 ? page_count - 1 : page_count);
  flag_repeated_rows(numbered, need, heads, flags);
  flag_repeated_rows(plain, plain_need, heads, flags, page_count);
  flag_repeated_rows(short_rows, std::max<std::uint64_t>(2, page_count), heads, flags);
}

}  // namespace folioscan::layout::page_numbers
