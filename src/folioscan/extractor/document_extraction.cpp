// The document extraction driver.
#include "folioscan/extractor/document_extraction.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>

#include "folioscan/extractor/annotations.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/extraction_log.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/extractor/page_box.h"
#include "folioscan/extractor/page_extraction.h"

namespace folioscan::extractor {
namespace {

// Runs pages one at a time through the interpreter and folds each result into one document record.
// Within a page the order matters: items are clipped to the turned page box first, then the
// word-gap ratio and the table detectors see the remaining text, and link items are appended last
// so that they affect neither. One page extractor serves the whole document, so its caches and
// form byte count carry over from page to page. Form-field items come after all pages, because
// turning them needs every page's rotation.
constexpr float kBoxMargin = 6.0f;
constexpr std::size_t kMinOutsideItems = 10;
constexpr std::size_t kWordChars = 4;
constexpr float kMinBoxSide = 72.0f;
constexpr float kContinueX = 10.0f, kContinueY = 2.0f;
// A page's word-gap ratio is kept only above the default the later stages
// assume anyway.
constexpr float kWordGapRatioFloor = extractor::kDefaultWordGapFactor;
constexpr std::size_t kLongCellChars = 100;
constexpr float kLongCellShare = 0.3f;
// Items per block of the gathering (some 3 MB).
constexpr std::size_t kItemBlock = 16384;

// Blocks mapped straight from the system, so that a freed block goes back at
// once: from the heap, the freed blocks would stay with the process (the
// heap's threshold for mapping a block of its own moves with earlier frees).
template <typename T>
struct MappedAllocator {
  using value_type = T;
  // Declared because the converting constructor below suppresses the implicit default one, which
  // vectors use.
  MappedAllocator() = default;
  template <typename U>
  explicit MappedAllocator(const MappedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    // mmap reports failure as MAP_FAILED, not null, so that is the value to test before the
    // pointer is used.
    void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  // munmap needs the length that was mapped; a vector hands back the same `n` it allocated with.
  void deallocate(T* p, std::size_t n) { ::munmap(p, n * sizeof(T)); }
  // There is no state, so a block from one instance can be freed by another, and vectors can swap
  // or move their buffers instead of moving elements.
  friend bool operator==(const MappedAllocator&, const MappedAllocator&) { return true; }
};
using ItemBlock = std::vector<common::TextItem, MappedAllocator<common::TextItem>>;

// Judges an item by its horizontal centre and its own y, with the margin on every side. With a box
// from 0 to 612, an item at x 600 and width 40 has its centre at 620, past 618, and is outside; at
// x 590 it is inside. The negated test makes a NaN coordinate count as outside.
bool outside(float x, float y, float width, float x0, float y0, float x1, float y1) {
  const float cx = x + width * 0.5f;
  return !(cx >= x0 - kBoxMargin && cx <= x1 + kBoxMargin && y >= y0 - kBoxMargin && y <= y1 + kBoxMargin);
}

bool outside(const common::TextItem& it, float x0, float y0, float x1, float y1) {
  return outside(it.x, it.y, it.width, x0, y0, x1, y1);
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  // An unsigned sum that wrapped is smaller than either operand: 4294967295 + 2 gives 1, which is
  // returned as the maximum.
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// Takes the ends in either order, so a negative width works: x 100 and width -20 span 80 to 100. A
// NaN far end shrinks the span to the point `a`; a NaN `a` fails both comparisons and overlaps
// nothing.
bool overlaps(float a, float b, float lo, float hi) {
  const float from = std::isnan(b) ? a : std::min(a, b);
  const float to = from + std::fabs(std::isnan(b) ? 0 : b - a);
  return from < hi + kBoxMargin && to > lo - kBoxMargin;
}

// The whole-point row of a height, for the lookup below. Heights from a hostile
// matrix can lie far outside any page (or past what a long long holds): they
// share the outermost rows, and the window around a row stays in range.
constexpr float kRowLimit = 1e9f;
long long y_row(float y) { return std::llround(std::clamp(y, -kRowLimit, kRowLimit)); }

// Accepts a table with at least one non-blank cell and a small enough share of long ones. With 10
// filled cells, 2 long ones pass (3 > 2) and 4 do not. Blank cells count on neither side.
bool table_passes(const common::DetectedTable& t) {
  std::size_t filled = 0, long_cells = 0;
  for (const auto& row : t.cells)
    for (const auto& c : row) {
      auto tr = chars::trim(c);
      if (tr.empty()) continue;
      ++filled;
      if (chars::char_count(c) > kLongCellChars) ++long_cells;
    }
  return filled > 0 && static_cast<float>(filled) * kLongCellShare > static_cast<float>(long_cells);
}

}  // namespace

// Every check that can refuse runs before the first item is moved, so a false result leaves
// `items` untouched. On success the kept items stay in their original order.
bool clip_items_to_page_box(std::vector<common::TextItem>& items, float x0, float y0, float x1, float y1) {
  std::vector<std::size_t> out_idx;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (outside(items[i], x0, y0, x1, y1)) out_idx.push_back(i);
  if (out_idx.size() < kMinOutsideItems) return false;
  if (x1 - x0 < kMinBoxSide || y1 - y0 < kMinBoxSide) return false;
  std::size_t total = 0, words = 0;
  for (std::size_t i : out_idx) {
    const std::size_t n = chars::char_count(chars::trim(items[i].text));
    total += n;
    if (n >= kWordChars) words += n;
  }
  // At least half the outside characters must belong to items of four or more characters: 50 of
  // 100 pass, 49 do not. The floor of 1 makes outside items holding only blanks fail here instead
  // of passing as 0 < 0.
  if (words * 2 < std::max<std::size_t>(total, 1)) return false;
  // An outside item that continues an inside line means the text runs past
  // the box on purpose. Inside items are indexed by their rounded y.
  std::map<long long, std::vector<std::size_t>> inside_by_y;
  std::vector<bool> is_out(items.size());
  for (std::size_t i : out_idx) is_out[i] = true;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!is_out[i] && std::isfinite(items[i].y)) inside_by_y[y_row(items[i].y)].push_back(i);
  for (std::size_t o : out_idx) {
    const common::TextItem& oi = items[o];
    // A height that is not finite has no row to look up. Such an item cannot prove a continuation,
    // but it is still removed if the clip goes ahead.
    if (!std::isfinite(oi.y)) continue;
    const long long row = y_row(oi.y);
    // Three rows each way cover the 2-point tolerance even where halves round away from zero:
    // heights -0.5 and 1.5 are 2 apart, yet fall in rows -1 and 2. The exact distance is tested
    // below.
    for (long long k = row - 3; k <= row + 3; ++k) {
      auto it = inside_by_y.find(k);
      if (it == inside_by_y.end()) continue;
      // The outside item must start within 10 points of an inside item's right end. A single such
      // pair keeps all the outside items.
      for (std::size_t i : it->second)
        if (std::fabs(items[i].y - oi.y) <= kContinueY && std::fabs(oi.x - (items[i].x + items[i].width)) <= kContinueX)
          return false;
    }
  }
  std::vector<common::TextItem> kept;
  kept.reserve(items.size() - out_idx.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!is_out[i]) kept.push_back(std::move(items[i]));
  items = std::move(kept);
  return true;
}

void add_glyph_record_totals(GlyphRecordTotals& totals, const std::vector<GlyphRecord>& records) {
  for (const auto& r : records) {
    auto [it, inserted] = totals.try_emplace(r.name, r.counts);
    // A new name was just stored with this record's counts; adding them again would double them.
    if (inserted) continue;
    for (std::size_t k = 0; k < 3; ++k) it->second[k] = saturating_add(it->second[k], r.counts[k]);
  }
}

PageExtractor::PageExtractor(const pdf::Document& doc, const fonts::tounicode::DocumentCharMaps& maps,
                             const DriverOptions& options)
    : doc_(doc), maps_(maps), options_(options) {
  programs_.program_bytes = options.program_bytes;
}

// Returns the page's error as it is; otherwise the record holds the page's own content, with
// nothing added to document totals here.
base::Result<ExtractedPage, Error> PageExtractor::extract(const pdf::Page& page) {
  const std::uint32_t n = page.number;
  auto r = extract_page(doc_, page, maps_, options_.extraction, form_bytes_, programs_, font_tables_);
  if (!r.ok()) return base::Err(std::move(r).error());
  ExtractedPage out;
  ContentExtraction& page_out = out.content;
  page_out = std::move(*r);
  bool clipped = false;
  float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  if (auto box = page_box(page.dict)) {
    float x = box->x0, y = box->y0, w = box->x1 - box->x0, h = box->y1 - box->y0;
    // The items are already turned for a sideways page, so the box from the page dictionary must
    // be turned the same way before the two are compared.
    turn_box_quarter(page_out.rotation, x, y, w, h);
    bx0 = x, by0 = y, bx1 = x + w, by1 = y + h;
    out.box = PageBox{bx0, by0, bx1, by1};
    const std::size_t before = page_out.items.size();
    clipped = clip_items_to_page_box(page_out.items, bx0, by0, bx1, by1);
    if (clipped) {
      extractor::log::extractor().debug("page {}: clipped {} items outside page box ({:.0f},{:.0f})-({:.0f},{:.0f})",
                                        n, before - page_out.items.size(), bx0, by0, bx1, by1);
      // Rectangles and lines go only when items were clipped, and only if they lie wholly beyond
      // the margin; one that reaches into the box is kept whole.
      std::erase_if(page_out.rects, [&](const common::PageRect& rc) {
        return !(overlaps(rc.x, rc.x + rc.width, bx0, bx1) && overlaps(rc.y, rc.y + rc.height, by0, by1));
      });
      std::erase_if(page_out.lines, [&](const common::PageLine& l) {
        return !(overlaps(l.x1, l.x2, bx0, bx1) && overlaps(l.y1, l.y2, by0, by1));
      });
      // Records without a position cannot be tested against the box, so they stay and still count
      // in the totals.
      std::erase_if(page_out.glyph_records, [&](const GlyphRecord& g) {
        return g.placed() && outside(g.x, g.y, g.width, bx0, by0, bx1, by1);
      });
    }
  }
  if (const float ratio = extractor::page_word_gap_factor(page_out.items); ratio > kWordGapRatioFloor)
    out.word_gap_ratio = ratio;
  const bool marked = std::any_of(page_out.items.begin(), page_out.items.end(),
                                  [](const common::TextItem& t) { return t.underline || t.strikethrough; });
  // The detectors are consulted only if some item carries a mark to clear. Items of an accepted
  // table lose both underline and strikethrough.
  if (marked) {
    std::set<std::size_t> rules;
    auto take = [&](const std::vector<common::DetectedTable>& found) {
      for (const auto& t : found)
        if (table_passes(t)) rules.insert(t.item_indices.begin(), t.item_indices.end());
    };
    if (!page_out.rects.empty()) take(options_.detectors.rects(page_out.items, page_out.rects, n));
    if (!page_out.lines.empty()) take(options_.detectors.lines(page_out.items, page_out.lines, n));
    // The indices come from detectors the caller supplies, so each is checked against the list.
    // They refer to the list as it stands before links are appended.
    for (std::size_t i : rules)
      if (i < page_out.items.size()) page_out.items[i].underline = page_out.items[i].strikethrough = false;
  }
  extractor::log::extractor().debug("page {}: {} text items, {} rects, {} lines{}", n, page_out.items.size(),
                                    page_out.rects.size(), page_out.lines.size(),
                                    page_out.gid_encoded_fonts ? " [gid-encoded fonts]" : "");
  // Links are read from the page dictionary in unturned coordinates, so they are turned first. If
  // the text was clipped, a link is tested by its centre on both axes; otherwise it is kept
  // wherever it lies.
  for (auto& link : collect_link_items(page.dict, n)) {
    turn_box_quarter(page_out.rotation, link.x, link.y, link.width, link.height);
    if (clipped) {
      const float cx = link.x + link.width * 0.5f, cy = link.y + link.height * 0.5f;
      if (!(cx >= bx0 - kBoxMargin && cx <= bx1 + kBoxMargin && cy >= by0 - kBoxMargin && cy <= by1 + kBoxMargin))
        continue;
    }
    page_out.items.push_back(std::move(link));
  }
  return out;
}

base::Result<DocumentExtraction, Error> extract_page_text(const pdf::Document& doc,
                                                                const fonts::tounicode::DocumentCharMaps& maps,
                                                                const DriverOptions& options) {
  DocumentExtraction out;
  auto pages = doc.pages();
  if (!pages.ok()) return base::Err(pages.error());
  PageExtractor extractor(doc, maps, options);
  // The pages' items are gathered in blocks and joined once at the end:
  // growing one document-wide list moves every item again at each regrowth.
  // Each block is freed as it is joined, so the blocks and the joined list
  // are never resident in full at once (kept per page, the small lists
  // stayed with the process after the join: the items twice over).
  std::vector<ItemBlock> blocks;
  // Keeps a page's items in one block and never lets a block regrow. With 16000 items held, a page
  // of 500 exceeds 16384 and opens a new block; a page larger than that gets a block of its own
  // size.
  auto block_for = [&blocks](std::size_t more) -> ItemBlock& {
    if (blocks.empty() || blocks.back().size() + more > blocks.back().capacity()) {
      blocks.emplace_back().reserve(std::max(kItemBlock, more));
    }
    return blocks.back();
  };
  for (const auto& page : *pages) {
    const std::uint32_t n = page.number;
    auto r = extractor.extract(page);
    if (!r.ok()) {
      if (!options.requested_pages || options.requested_pages->count(n)) return base::Err(r.error());
      extractor::log::extractor().debug("page {}: skipping context-only extraction error: {}", n, r.error().message);
      // A skipped page leaves no items, rectangles, rotation or other entry in the record.
      continue;
    }
    ContentExtraction& page_out = r->content;
    if (page_out.rotation != common::PageRotation::Upright) out.page_rotations[n] = page_out.rotation;
    if (page_out.gid_encoded_fonts) out.gid_encoded_pages.insert(n);
    add_glyph_record_totals(out.glyph_record_totals, page_out.glyph_records);
    if (r->word_gap_ratio) out.word_gap_ratios[n] = *r->word_gap_ratio;
    out.rects.insert(out.rects.end(), page_out.rects.begin(), page_out.rects.end());
    out.lines.insert(out.lines.end(), page_out.lines.begin(), page_out.lines.end());
    auto& block = block_for(page_out.items.size());
    std::move(page_out.items.begin(), page_out.items.end(), std::back_inserter(block));
  }
  auto fields = collect_form_field_items(doc, *pages);
  // Runs after the loop, when the rotations of all extracted pages are known.
  turn_items_by_page_rotation(fields, out.page_rotations);
  std::size_t total = fields.size();
  for (const auto& items : blocks) total += items.size();
  // Reserved once before joining, so the moves below never regrow the list. A room of 0 counts as
  // 1; 1000 items with room 3 reserve 3000.
  out.items.reserve(std::max<std::size_t>(options.item_room, 1) * total);
  for (auto& items : blocks) {
    std::move(items.begin(), items.end(), std::back_inserter(out.items));
    // Swapping with an empty temporary unmaps the block at once; clear() would keep its capacity.
    ItemBlock().swap(items);
  }
  std::move(fields.begin(), fields.end(), std::back_inserter(out.items));
  return out;
}

}  // namespace folioscan::extractor
