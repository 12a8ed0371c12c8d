// The --lines output.
#include "layout_lines.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "item_json.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/page_numbers.h"

namespace folioscan::cli {
namespace {

using layout::TextLine;

// Joins the items in their stored order. A space goes between two neighbours unless
// joins_without_space says they belong to one word, judged with the line's own gap ratio.
std::string line_text(const TextLine& line) {
  std::string s;
  for (std::size_t i = 0; i < line.items.size(); ++i) {
    if (i > 0 && !extractor::joins_without_space(line.items[i - 1], line.items[i], line.word_gap_ratio)) s += ' ';
    s += line.items[i].text;
  }
  return s;
}

// Two columns come out as "columns":[[50,280],[310,540]], each pair being the first and second
// value of a span.
void append_columns_line(std::string& out, std::uint32_t page, const std::vector<layout::ColumnSpan>& cols) {
  out += "{\"page\":" + std::to_string(page) + ",\"columns\":[";
  for (std::size_t i = 0; i < cols.size(); ++i) {
    out += i ? ",[" : "[";
    append_float(out, cols[i].first);
    out += ',';
    append_float(out, cols[i].second);
    out += ']';
  }
  out += "]}\n";
}

void append_text_line(std::string& out, const TextLine& line) {
  out += "{\"page\":" + std::to_string(line.page) + ",\"y\":";
  append_float(out, line.y);
  out += ",\"x\":";
  // A line without items has no first item to take x from, so 0 is written.
  append_float(out, line.items.empty() ? 0.0f : line.items.front().x);
  out += ",\"word_gap_ratio\":";
  append_float(out, line.word_gap_ratio);
  out += ",\"text\":";
  append_string(out, line_text(line));
  out += "}\n";
}

}  // namespace

// Takes the extraction by value because the items are moved out of it; its word_gap_ratios stay in
// place and are used for each page.
void write_layout_lines(extractor::DocumentExtraction extraction, const LinesOptions& options, std::string& out,
                        const std::function<void(std::string&)>& page_done) {
  using namespace layout;
  std::vector<common::TextItem> items = std::move(extraction.items);
  // Stays empty when page numbers are kept, so the closing line then lists no pages.
  std::set<std::uint32_t> pages_with_numbers;
  // Page numbers are judged over every extracted page: context pages help
  // confirm running headers.
  if (!options.keep_page_numbers) {
    auto stripped = group_page_items(std::move(items), options.page_count);
    items = std::move(stripped.items);
    pages_with_numbers = std::move(stripped.pages_with_numbers);
  }
  // Filtering has to follow the stripping above, or the context pages would be gone before they
  // could help. The page set is cut down the same way, so the closing line names wanted pages
  // only.
  if (options.pages_wanted) {
    std::erase_if(items, [&](const common::TextItem& it) { return !options.pages_wanted->count(it.page); });
    std::erase_if(pages_with_numbers, [&](std::uint32_t p) { return !options.pages_wanted->count(p); });
  }
  // The layout takes each page on its own, so the pages are laid out and
  // written one at a time: only the stripped items and one page's lines are
  // held at once.
  auto by_page = [](const common::TextItem& a, const common::TextItem& b) { return a.page < b.page; };
  // The loop below takes each run of equal page numbers as one page; unsorted items would split a
  // page into several. The sort is stable, so items of a page keep their extraction order.
  if (!std::is_sorted(items.begin(), items.end(), by_page)) common::stable_sort(items, by_page);
  for (std::size_t a = 0; a < items.size();) {
    const std::uint32_t page = items[a].page;
    std::size_t b = a;
    while (b < items.size() && items[b].page == page) ++b;
    // The items in [a, b) are moved from here on, which is why the page number and the end of the
    // run were read first.
    std::vector<common::TextItem> its(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(a)),
                                         std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(b)));
    a = b;
    // Boxes are stored as two corners: an image at x 10 with width 30 spans 10 to 40.
    PageBoxes images;
    for (const auto& it : its)
      if (it.kind == common::TextItemKind::Image)
        images[page].push_back({it.x, it.y, it.x + it.width, it.y + it.height});
    // Must run before the next call, which moves the page's items away.
    append_columns_line(out, page, detect_columns(its, page, false));
    for (const auto& line : group_banded_layout(std::move(its), extraction.word_gap_ratios, {}, {}, images, false))
      append_text_line(out, line);
    page_done(out);
  }
  // No page_done call follows this line, so the caller has to write out what is left in the
  // buffer. It is written even when there are no items.
  out += "{\"pages_with_numbers\":[";
  bool first = true;
  for (std::uint32_t p : pages_with_numbers) {
    if (!first) out += ',';
    first = false;
    out += std::to_string(p);
  }
  out += "]}\n";
}

}  // namespace folioscan::cli
