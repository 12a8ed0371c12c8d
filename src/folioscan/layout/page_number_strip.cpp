// Page-number stripping: the furniture flags of the analysis turned into one
// flag per item, and the flagged items removed in place.
#include <algorithm>

#include "folioscan/layout/layout_routines.h"
#include "folioscan/layout/margin_words.h"
#include "folioscan/layout/page_number_passes.h"
#include "folioscan/layout/section_heads.h"
#include "folioscan/layout/side_margins.h"

namespace folioscan::layout {

// `mark_segments` has to come first: it assigns `in_text` outright, which would wipe out marks set
// earlier, and it fills `running` for `confirm_running_lines`. `mark_note_line_starts` then skips
// candidates that are already decided. When the candidate list does not match the items in length,
// every flag stays false.
PageNumberMarks analyze_page_numbers(const std::vector<common::TextItem>& items,
                                     const std::vector<std::optional<std::uint32_t>>& candidates,
                                     std::uint32_t page_count) {
  PageNumberMarks marks;
  marks.in_text.assign(items.size(), false);
  marks.furniture.assign(items.size(), false);
  if (items.empty() || candidates.size() != items.size()) return marks;
  page_numbers::RunningLines running;
  page_numbers::mark_segments(items, candidates, page_count, marks, running);
  page_numbers::mark_note_markers(items, candidates, marks);
  page_numbers::mark_note_line_starts(items, candidates, marks);
  page_numbers::confirm_running_lines(items, page_count, running, marks);
  page_numbers::confirm_spreads(items, candidates, marks);
  page_numbers::confirm_alternating_sides(items, candidates, page_count, marks);
  return marks;
}

std::vector<bool> page_number_mask(const std::vector<common::TextItem>& items, std::uint32_t page_count,
                                   const PageBands& bands) {
  std::vector<std::optional<std::uint32_t>> cands;
  cands.reserve(items.size());
  for (const auto& it : items) cands.push_back(margin_page_number(it));
  const PageNumberMarks marks = analyze_page_numbers(items, cands, page_count);
  std::vector<bool> flags(items.size());
  // Confirmed furniture goes even where it reads as text; any other candidate goes unless a rule
  // placed it in the text.
  for (std::size_t i = 0; i < items.size(); ++i) flags[i] = marks.furniture[i] || (cands[i] && !marks.in_text[i]);
  using page_numbers::HeadTest;
  // Needs the number flags set above, since it tells a row that lost a number by its flagged
  // items.
  page_numbers::flag_running_rows(items, page_count, page_numbers::head_rows(items, cands, HeadTest::Setting, bands), flags,
                                   bands);
  flag_section_heads(items, page_count, flags);
  // A single page has nothing to repeat on, so in so short a document a head standing apart is
  // enough.
  if (page_count <= page_numbers::kMaxLoneHeadPages) {
    const std::vector<bool> apart = page_numbers::head_rows(items, cands, HeadTest::SetApart, bands);
    for (std::size_t i = 0; i < items.size(); ++i) flags[i] = flags[i] || apart[i];
  }
  page_numbers::flag_number_lines(items, page_count, bands, flags);
  flag_margin_furniture(items, flags);
  return flags;
}

std::vector<common::TextItem> drop_flagged_items(std::vector<common::TextItem> items, const std::vector<bool>& flags,
                                         std::set<std::uint32_t>& pages) {
  // The walk ends with the shorter list: items past a short mask have no
  // verdict and are released with the flagged ones.
  std::size_t kept = 0;
  // Items past a short mask do not have their pages recorded.
  const std::size_t n = std::min(items.size(), flags.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (flags[i]) {
      pages.insert(items[i].page);
      continue;
    }
    // Kept items close up in order: with flags false, true, false the third item moves to the
    // second slot. The test avoids moving an item onto itself.
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
  return items;
}

// Takes the list by value and passes its storage on to the result.
StrippedPageItems group_page_items(std::vector<common::TextItem> items, std::uint32_t page_count,
                                   const PageBands& bands) {
  StrippedPageItems out;
  MarginCuts cuts = cut_margin_lines(items);
  out.number_mask = page_number_mask(items, page_count, bands);
  // Runs before the drop, while mask and items still match by index. Afterwards `number_mask` no
  // longer lines up with `out.items`, which has closed up over the removed ones.
  restore_margin_lines(items, cuts, out.number_mask, out.pages_with_numbers);
  out.items = drop_flagged_items(std::move(items), out.number_mask, out.pages_with_numbers);
  return out;
}

}  // namespace folioscan::layout
