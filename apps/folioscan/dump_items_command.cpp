// `folioscan dump-items FILE [--pages LIST] [--glyph-records] [--tables[=rects|lines]]`: one JSON line
// per text item of the extracted pages (page numbers from 1), so that
// extraction can be checked from outside and later stages can be tested on
// frozen items; with --glyph-records, then one line per font name with the
// document's decoding tallies (codes, fallback-resolved, unmapped); with
// --tables, after each page's rects line the tables drawn with rectangles, then those
// drawn with ruling lines and the dense rule-grid regions (--tables=rects or
// --tables=lines prints one detector only).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "commands.h"
#include "document_input.h"
#include "item_json.h"
#include "layout_lines.h"
#include "page_list.h"
#include "line_table_json.h"
#include "page_list.h"
#include "table_json.h"
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/pdf/document.h"

namespace folioscan::cli {
namespace {

// Output is flushed in pieces of about this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

void flush(std::string& out, bool force) {
  if (!force && out.size() < kFlushBytes) return;
  std::fwrite(out.data(), 1, out.size(), stdout);
  out.clear();
}

// Which detectors --tables prints.
struct TableOutput {
  bool rects = false, lines = false;
};

void append_page_tables(std::string& out, std::uint32_t page, const std::vector<const common::TextItem*>& items,
                        const std::vector<const common::PageRect*>& rects,
                        const std::vector<const common::PageLine*>& lines, TableOutput which) {
  std::vector<common::TextItem> page_items;
  page_items.reserve(items.size());
  for (const auto* it : items) page_items.push_back(*it);
  std::vector<common::PageRect> page_rects;
  page_rects.reserve(rects.size());
  for (const auto* r : rects) page_rects.push_back(*r);
  std::vector<common::DetectedTable> claimed;
  if (which.rects) claimed = append_table_lines(out, page, page_items, page_rects);
  if (which.lines) {
    std::vector<common::PageLine> page_lines;
    page_lines.reserve(lines.size());
    for (const auto* l : lines) page_lines.push_back(*l);
    append_line_table_lines(out, page, page_items, page_lines, page_rects, claimed);
  }
}

}  // namespace

int run_dump_items(int argc, char** argv) {
  const char* file = nullptr;
  std::optional<std::set<std::uint32_t>> pages_wanted;
  bool glyph_records = false;
  bool lines_stage = false, keep_page_numbers = false;
  TableOutput tables;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--pages" && i + 1 < argc) {
      auto parsed = parse_pages(argv[++i]);
      if (!parsed.ok()) {
        std::fprintf(stderr, "folioscan dump-items: %s\n", bad_page_list(argv[i], parsed.error()).c_str());
        return 2;
      }
      pages_wanted = std::move(parsed.value());
    } else if (a == "--glyph-records") {
      glyph_records = true;
    } else if (a == "--lines") {
      lines_stage = true;
    } else if (a == "--keep-page-numbers") {
      keep_page_numbers = true;
    } else if (a == "--tables") {
      tables = {true, true};
    } else if (a == "--tables=rects") {
      tables = {true, false};
    } else if (a == "--tables=lines") {
      tables = {false, true};
    } else if (!file && !a.empty() && a[0] != '-') {
      file = argv[i];
    } else {
      file = nullptr;
      break;
    }
  }
  if (!file) {
    std::fprintf(stderr, "usage: folioscan dump-items FILE [--pages LIST] [--glyph-records] [--lines [--keep-page-numbers]] "
                 "[--tables[=rects|lines]]\n");
    return 2;
  }
  extractor::ExtractionOptions extraction;
  extraction.collect_glyph_records = glyph_records;
  auto input = load_document("dump-items", file, pages_wanted, extraction);
  if (!input) return 1;
  auto& r = input->extraction;
  const auto& pages = input->pages;
  if (lines_stage) {
    std::string text;
    write_layout_lines(std::move(r), {pages_wanted, static_cast<std::uint32_t>(pages.size()), keep_page_numbers}, text,
                       [](std::string& o) { flush(o, false); });
    flush(text, true);
    return 0;
  }
  // Items, rectangles and lines by page, each in the driver's order; form
  // fields (which the driver lists after the last page) come last.
  std::map<std::uint32_t, std::vector<const common::TextItem*>> items;
  std::vector<const common::TextItem*> fields;
  for (const auto& item : r.items) {
    if (pages_wanted && !pages_wanted->count(item.page)) continue;
    (item.kind == common::TextItemKind::FormField ? fields : items[item.page]).push_back(&item);
  }
  std::map<std::uint32_t, std::vector<const common::PageRect*>> rects;
  std::map<std::uint32_t, std::vector<const common::PageLine*>> lines;
  for (const auto& rc : r.rects) rects[rc.page].push_back(&rc);
  for (const auto& l : r.lines) lines[l.page].push_back(&l);
  std::string out;
  for (const auto& page : pages) {
    const std::uint32_t n = page.number;
    if (pages_wanted && !pages_wanted->count(n)) continue;
    for (const auto* item : items[n]) append_item_line(out, *item);
    append_rects_line(out, n, rects[n]);
    if (tables.rects || tables.lines) append_page_tables(out, n, items[n], rects[n], lines[n], tables);
    append_lines_line(out, n, lines[n]);
    flush(out, false);
  }
  for (const auto* item : fields) append_item_line(out, *item);
  // The tallies cover every extracted page, context-only pages included.
  for (const auto& [name, counts] : r.glyph_record_totals) append_glyph_totals_line(out, name, counts);
  flush(out, true);
  return 0;
}

}  // namespace folioscan::cli
