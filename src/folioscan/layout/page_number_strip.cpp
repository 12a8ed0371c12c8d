// Page-number stripping: the furniture flags of the analysis turned into one
// flag per item, and the flagged items removed in place.
#include "folioscan/extractor/layout_routines.h"
#include "folioscan/layout/margin_words.h"
#include "folioscan/layout/page_number_passes.h"

namespace folioscan::extractor::layout {

PageNumberMarks analyze_page_numbers(const std::vector<TextItem>& items,
                                     const std::vector<std::optional<std::uint32_t>>& candidates,
                                     std::uint32_t page_count) {
  PageNumberMarks marks;
  marks.in_text.assign(items.size(), false);
  marks.furniture.assign(items.size(), false);
  if (items.empty() || candidates.size() != items.size()) return marks;
  page_numbers::RunningLines running;
  page_numbers::mark_segments(items, candidates, page_count, marks, running);
  page_numbers::confirm_running_lines(items, page_count, running, marks);
  page_numbers::confirm_spreads(items, candidates, marks);
  page_numbers::confirm_alternating_sides(items, candidates, page_count, marks);
  return marks;
}

std::vector<bool> page_number_mask(const std::vector<TextItem>& items, std::uint32_t page_count) {
  std::vector<std::optional<std::uint32_t>> cands;
  cands.reserve(items.size());
  for (const auto& it : items) cands.push_back(margin_page_number(it));
  const PageNumberMarks marks = analyze_page_numbers(items, cands, page_count);
  std::vector<bool> flags(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) flags[i] = marks.furniture[i] || (cands[i] && !marks.in_text[i]);
  return flags;
}

std::vector<TextItem> drop_flagged_items(std::vector<TextItem> items, const std::vector<bool>& flags,
                                         std::set<std::uint32_t>& pages) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i < flags.size() && flags[i]) {
      pages.insert(items[i].page);
      continue;
    }
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
  return items;
}

StrippedPageItems group_page_items(std::vector<TextItem> items, std::uint32_t page_count) {
  StrippedPageItems out;
  MarginWords words = cut_margin_lines(std::move(items));
  if (words.cut_lines.empty()) {
    out.number_mask = page_number_mask(words.pieces, page_count);
    out.items = drop_flagged_items(std::move(words.pieces), out.number_mask, out.pages_with_numbers);
    return out;
  }
  const std::vector<bool> flags = page_number_mask(words.pieces, page_count);
  out.number_mask.assign(words.item_count, false);
  auto& pieces = words.pieces;
  // Each item yields at most one kept item, never ahead of its first piece,
  // so the pieces' storage takes the kept items in place.
  std::size_t kept = 0, cut = 0;
  for (std::size_t a = 0; a < pieces.size();) {
    const std::size_t i = words.origin[a];
    std::size_t b = a + 1;
    while (b < pieces.size() && words.origin[b] == i) ++b;
    const std::uint32_t page = pieces[a].page;
    std::optional<TextItem> keep;
    bool changed = false;
    if (cut < words.cut_index.size() && words.cut_index[cut] == i) {
      keep = rebuild_cut_line(words.cut_lines[cut], pieces, a, b, flags);
      for (std::size_t k = a; k < b; ++k) changed = changed || flags[k];
      ++cut;
    } else if (!flags[a]) {
      keep = std::move(pieces[a]);
    } else {
      changed = true;
    }
    if (changed) out.pages_with_numbers.insert(page);
    if (keep) pieces[kept++] = std::move(*keep);
    else out.number_mask[i] = true;
    a = b;
  }
  pieces.resize(kept);
  out.items = std::move(pieces);
  return out;
}

}  // namespace folioscan::extractor::layout
