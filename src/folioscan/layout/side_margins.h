// Items printed in a side margin of a page, apart from its text block:
// page numbers, running titles and journal marks set beside the body (a
// book's outer margin). Grouped with the body they would join the body line
// they sit beside ("164 so-called shift-lag syndrome ..."), so they are laid
// out apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// Moves the side-margin items of one page out of `page_items` (which keeps
// its order) and returns them in input order; none when the page has no
// clear margin band.
std::vector<common::TextItem> take_side_margin_items(std::vector<common::TextItem>& page_items);

// The indices of the side-margin items of one page's items, ascending.
std::vector<std::size_t> side_margin_indices(const std::vector<common::TextItem>& page_items);

// A side margin's furniture where it stood: a page number (no text kept) or
// a running title or volume mark.
struct MarginMark {
  std::uint32_t page = 0;
  float x = 0, y = 0;
  std::string text;
};

// Whether a side-margin text is furniture: a lone page number, or a text
// that stands in a margin of `pages` pages, two or more.
bool is_margin_furniture_text(std::string_view trimmed, std::size_t pages);

// The mark of a side-margin item flagged as furniture.
MarginMark margin_mark(const common::TextItem& item);

// Flags the furniture among the side-margin items of a document's pages:
// lone page numbers and texts that stand in a margin of another page too
// (running titles, a journal's volume mark), and text turned a quarter beside
// the text block. `flags` holds one flag an item. Returns the marks of the
// numbers and titles flagged.
std::vector<MarginMark> flag_margin_furniture(const std::vector<common::TextItem>& items, std::vector<bool>& flags);

// Furniture stands where it stood on other pages, to the point, also on a
// page whose margin is not told apart from its body (captions set in the
// margin beside a table crowd it past the share a margin may hold); there it
// would join the body's lines, a running title as a heading. The spots are
// gathered once a document and asked page by page.
class MarginSpots {
 public:
  MarginSpots() = default;
  explicit MarginSpots(std::vector<MarginMark> marks);
  bool empty() const { return cells_.empty(); }
  // Flags the items with a mark's text (any lone number for a number's mark)
  // at a mark's spot on another page. `flags` holds one flag an item;
  // flagged ones are passed.
  void flag(const std::vector<common::TextItem>& items, std::vector<bool>& flags) const;

 private:
  bool marked(const common::TextItem& item, std::string_view text) const;
  std::vector<MarginMark> marks_;
  std::map<std::pair<long, long>, std::vector<std::size_t>> cells_;  // cell -> marks_ indices
};

}  // namespace folioscan::layout
