// The page-number analysis over a document read one page at a time. The
// analysis compares pages, but of each page it reads only a few rows: those
// that hold a margin number or lie in a margin band, the rows of the items
// that set the page's extent, and those of its side-margin items. These rows
// are kept whole as the pages go by (a row kept in part could join its
// neighbour), together with what the rules that read the whole page find on
// it (note markers beside the page's words, the page's side margins); the
// document-wide rules then run on the kept items alone and come to the
// verdict they reach over all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/layout/page_numbers.h"
#include "folioscan/layout/side_margins.h"

namespace folioscan::intake {

// A margin line that lost some of its words, as it reads without them.
struct TrimmedLine {
  std::size_t at = 0;  // position in the page's item list
  std::string text;
  float x = 0, width = 0;
};

// One page's furniture, by position in the page's item list.
struct PageFurniture {
  std::vector<std::size_t> removed;  // ascending
  std::vector<TrimmedLine> trimmed;  // ascending
};

struct NumberingVerdict {
  std::map<std::uint32_t, PageFurniture> pages;  // pages with furniture
  std::set<std::uint32_t> pages_with_numbers;    // pages something was removed from
  // The kept items that stay, trimmed lines as they read after: with the
  // items never kept, every item of the document that is no furniture. They
  // carry what the size measures read (text, size, page, boldness), no
  // more.
  std::vector<common::TextItem> remaining;
  // Where the side margins' numbers and repeated titles stood: a page whose
  // margin was not told apart meets them again when it is rendered.
  layout::MarginSpots margin_spots;
};

// Adds to the verdict the items of the page (as `furniture` positions count
// them) that stand at a margin mark's spot of another page. A page's items
// are seen only when it is rendered, so these stay out of the size measures.
void add_furniture_at_marks(std::uint32_t page, const std::vector<common::TextItem>& items,
                            NumberingVerdict& verdict);

class PageNumberSummary {
 public:
  explicit PageNumberSummary(std::uint32_t page_count) : page_count_(page_count) {}

  // `items` holds the page's items as the document lists them: its own
  // first (`own_count` of them), then its form fields, `field_places[k]`
  // being the place of field k among the document's fields. Pages come in
  // document order. `bands` are the page's margin bands (from its box).
  // Returns whether each item was kept.
  std::vector<bool> add_page(std::uint32_t page, const std::vector<common::TextItem>& items, std::size_t own_count,
                             const std::vector<std::size_t>& field_places, layout::MarginBands bands = {});

  NumberingVerdict finish() &&;

 private:
  static constexpr std::size_t kWholeItem = static_cast<std::size_t>(-1);
  // A kept item or one word of a kept margin line.
  struct ItemRef {
    std::uint32_t page = 0;
    std::size_t at = 0;  // position in the page's list
    std::size_t word = kWholeItem;
    auto operator<=>(const ItemRef&) const = default;
  };
  // What the document-wide rules and the size measures read of a kept item;
  // a quarter of a whole item's size.
  struct KeptItem {
    std::string text;
    float x = 0, y = 0, width = 0, font_size = 0;
    std::uint32_t page = 0;
    common::TextItemKind kind = common::TextItemKind::Text;
    bool bold = false;
  };
  struct KeptField {
    std::size_t place = 0;  // among the document's fields
    KeptItem item;
    ItemRef ref;
  };

  static KeptItem to_kept(const common::TextItem& it);
  static common::TextItem from_kept(KeptItem&& k);

  std::uint32_t page_count_;
  layout::PageBands bands_;  // of the pages whose bands are not the fixed ones
  // The pages' own kept items in document order (a deque: it grows without
  // moving what it holds), and where each comes from.
  std::deque<KeptItem> own_;
  std::vector<ItemRef> own_refs_;
  std::vector<KeptField> fields_;
  std::size_t words_ = 0;                                      // the words the kept margin lines are cut into
  std::vector<ItemRef> note_markers_;                          // numbers the note-marker rule reads as text
  std::vector<ItemRef> margin_flags_;                          // side-margin numbers, turned margin text
  std::vector<ItemRef> heads_;                                 // top rows set as a head, gone where they repeat
  std::vector<std::pair<ItemRef, std::string>> margin_texts_;  // every side-margin item, trimmed
};

// One byte an item of the page, 1 for furniture.
std::vector<std::uint8_t> furniture_marks(const PageFurniture* furniture, std::size_t item_count);
// The page's items that are no furniture, trimmed lines as they read after.
std::vector<common::TextItem> without_furniture(const std::vector<common::TextItem>& items,
                                                const PageFurniture* furniture);

}  // namespace folioscan::intake
