// The page-number analysis in place.
#include "folioscan/intake/page_number_pass.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "folioscan/layout/margin_words.h"
#include "folioscan/layout/page_numbers.h"

namespace folioscan::intake {

PageNumberVerdict strip_page_numbers_in_place(std::vector<common::TextItem>& items, std::uint32_t page_count,
                                              const StrippedItemsReader& read) {
  PageNumberVerdict out;
  layout::MarginCuts cuts = layout::cut_margin_lines(items);
  out.number_mask = layout::page_number_mask(items, page_count);
  // The cut lines as extracted: putting them back trims those that lost words.
  const std::vector<common::TextItem> cut_lines = cuts.lines;
  const std::vector<std::size_t> cut_at = cuts.index;
  layout::restore_margin_lines(items, cuts, out.number_mask, out.pages_with_numbers);

  // The furniture aside in order, the kept items closed up.
  const std::vector<bool>& mask = out.number_mask;
  const std::size_t n = std::min(items.size(), mask.size());
  std::vector<common::TextItem> furniture;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i]) {
      out.pages_with_numbers.insert(items[i].page);
      furniture.push_back(std::move(items[i]));
      continue;
    }
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  // Items past the mask have no verdict; the grouping drops them, and so
  // does the view, but they stay in the list.
  std::vector<common::TextItem> unjudged(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(n)),
                                         std::make_move_iterator(items.end()));
  items.resize(kept);
  read(items);

  // Back in place from the end: every kept item moves right or stays.
  items.resize(n);
  for (std::size_t i = n; i-- > 0;) {
    if (mask[i]) {
      items[i] = std::move(furniture.back());
      furniture.pop_back();
    } else if (--kept != i) {
      items[i] = std::move(items[kept]);
    }
  }
  for (std::size_t k = 0; k < cut_at.size(); ++k) items[cut_at[k]] = cut_lines[k];
  std::move(unjudged.begin(), unjudged.end(), std::back_inserter(items));
  return out;
}

}  // namespace folioscan::intake
