// The --lines output.
#include "layout_lines.h"

#include <map>
#include <vector>

#include "item_json.h"
#include "folioscan/fonts/item_text_utils.h"
#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/page_numbers.h"

namespace folioscan::cli {
namespace {

using extractor::layout::TextLine;

std::string line_text(const TextLine& line) {
  std::string s;
  for (std::size_t i = 0; i < line.items.size(); ++i) {
    if (i > 0 && !text_utils::joins_without_space(line.items[i - 1], line.items[i], line.word_gap_ratio)) s += ' ';
    s += line.items[i].text;
  }
  return s;
}

void append_columns_line(std::string& out, std::uint32_t page, const std::vector<extractor::layout::ColumnSpan>& cols) {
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
  append_float(out, line.items.empty() ? 0.0f : line.items.front().x);
  out += ",\"word_gap_ratio\":";
  append_float(out, line.word_gap_ratio);
  out += ",\"text\":";
  append_string(out, line_text(line));
  out += "}\n";
}

}  // namespace

void write_layout_lines(extractor::DocumentExtraction extraction, const LinesOptions& options, std::string& out,
                        const std::function<void(std::string&)>& page_done) {
  using namespace extractor::layout;
  std::vector<extractor::TextItem> items = std::move(extraction.items);
  std::set<std::uint32_t> pages_with_numbers;
  // Page numbers are judged over every extracted page: context pages help
  // confirm running headers.
  if (!options.keep_page_numbers) {
    auto stripped = group_page_items(std::move(items), options.page_count);
    items = std::move(stripped.items);
    pages_with_numbers = std::move(stripped.pages_with_numbers);
  }
  if (options.pages_wanted) {
    std::erase_if(items, [&](const extractor::TextItem& it) { return !options.pages_wanted->count(it.page); });
    std::erase_if(pages_with_numbers, [&](std::uint32_t p) { return !options.pages_wanted->count(p); });
  }
  // Items are moved into page buckets and back (in page order, which the
  // layout walks in anyway) so that no second copy of the document is held.
  PageBoxes images;
  std::map<std::uint32_t, std::vector<extractor::TextItem>> by_page;
  for (auto& it : items) {
    if (it.kind == extractor::TextItemKind::Image)
      images[it.page].push_back({it.x, it.y, it.x + it.width, it.y + it.height});
    by_page[it.page].push_back(std::move(it));
  }
  items.clear();
  std::map<std::uint32_t, std::vector<ColumnSpan>> columns;
  for (auto& [page, its] : by_page) {
    columns[page] = detect_columns(its, page, false);
    for (auto& it : its) items.push_back(std::move(it));
    its = {};
  }
  auto lines = group_banded_layout(std::move(items), extraction.word_gap_ratios, {}, {}, images, false);
  std::size_t next = 0;
  for (const auto& [page, cols] : columns) {
    append_columns_line(out, page, cols);
    for (; next < lines.size() && lines[next].page == page; ++next) append_text_line(out, lines[next]);
    page_done(out);
  }
  for (; next < lines.size(); ++next) append_text_line(out, lines[next]);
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
