// `folioscan tables FILE [--pages LIST] [--tagged]`: every table detector on
// every extracted page, each on the whole page by itself (no bands, no
// vetting, no detector keeping another's items), so that one detector's
// verdict can be checked alone. Per table a line "page N <detector> RxC",
// with " contents" for a contents list, then the table's Markdown and a
// blank line. --tagged adds the structure tree's tables. With
// FOLIOSCAN_LOG=debug the detectors log what they reject.
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "commands.h"
#include "document_input.h"
#include "page_list.h"
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/document.h"
#include "folioscan/tables/column_table.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/detect_struct/struct_tree.h"
#include "folioscan/tables/format.h"
#include "folioscan/tables/hint_table.h"

namespace folioscan::cli {
namespace {

using common::TextItem;
using common::DetectedTable;

// What every detector may read of one page.
struct PageInput {
  std::uint32_t page = 0;
  std::vector<TextItem> items;  // the page's text items, in extraction order
  std::vector<common::PageRect> rects;
  std::vector<common::PageLine> lines;
  // The structure tree's tables with content on this page (--tagged only).
  const std::vector<tables::detect_struct::StructTable>* struct_tables = nullptr;
  // Run once: the rectangle tables and the hint regions both come from it.
  tables::detect_rects::RectTableResult rect_result;
};

using Detector = std::vector<DetectedTable> (*)(const PageInput&);

struct NamedDetector {
  const char* name;
  Detector run;
};

std::vector<DetectedTable> struct_tables(const PageInput& p) {
  if (!p.struct_tables) return {};
  return tables::detect_struct::detect_struct_tables(p.items, *p.struct_tables, p.page);
}

std::vector<DetectedTable> rect_tables(const PageInput& p) { return p.rect_result.tables; }

std::vector<DetectedTable> line_tables(const PageInput& p) {
  return tables::detect_lines::detect_line_tables(p.items, p.lines, p.page, true, true);
}

std::vector<DetectedTable> hint_tables(const PageInput& p) {
  std::vector<DetectedTable> out;
  for (const auto& region : p.rect_result.hints)
    if (auto t = tables::detect_hint_region_table(p.items, region)) out.push_back(std::move(*t));
  return out;
}

std::vector<DetectedTable> heuristic_tables(const PageInput& p) {
  return tables::detect_heuristic::detect_heuristic_tables_on_page(p.items);
}

std::vector<DetectedTable> column_tables(const PageInput& p) {
  std::vector<DetectedTable> out;
  if (auto t = tables::detect_column_table(p.items, p.page)) out.push_back(std::move(*t));
  return out;
}

// In the order the page's table cascade asks them.
const NamedDetector kDetectors[] = {
    {"struct", struct_tables},
    {"rect", rect_tables},
    {"line", line_tables},
    {"hint", hint_tables},
    {"heuristic", heuristic_tables},
    {"column", column_tables},
};

std::size_t widest_row(const DetectedTable& t) {
  std::size_t n = 0;
  for (const auto& row : t.cells) n = std::max(n, row.size());
  return n;
}

void append_page(std::string& out, const PageInput& input) {
  for (const auto& d : kDetectors) {
    for (const auto& t : d.run(input)) {
      out += fmt::format("page {} {} {}x{}{}\n", input.page, d.name, t.cells.size(), widest_row(t),
                         t.is_contents_table ? " contents" : "");
      out += tables::format::table_to_markdown(t);
      out += '\n';
    }
  }
}

bool is_text(const TextItem& it) {
  return it.kind == common::TextItemKind::Text || it.kind == common::TextItemKind::FormField;
}

constexpr const char* kUsage = "usage: folioscan tables FILE [--pages LIST] [--tagged]\n";

}  // namespace

int run_tables(int argc, char** argv) {
  const char* file = nullptr;
  std::optional<std::set<std::uint32_t>> pages_wanted;
  bool tagged = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--pages" && i + 1 < argc) {
      auto parsed = parse_pages(argv[++i]);
      if (!parsed.ok()) {
        std::fprintf(stderr, "folioscan tables: %s\n", bad_page_list(argv[i], parsed.error()).c_str());
        return 2;
      }
      pages_wanted = std::move(parsed.value());
    } else if (a == "--tagged") {
      tagged = true;
    } else if (!file && !a.empty() && a[0] != '-') {
      file = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!file) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Tagged files from TeX name their marked content through the page's
  // property lists: without reading those, no item carries the tree's ids.
  extractor::ExtractionOptions extraction;
  extraction.named_marked_content = tagged;
  auto loaded = load_document("tables", file, pages_wanted, extraction);
  if (!loaded) return 1;
  const auto& r = loaded->extraction;
  std::map<std::uint32_t, PageInput> inputs;
  for (const auto& page : loaded->pages)
    if (!pages_wanted || pages_wanted->count(page.number))
      inputs[page.number] = PageInput{page.number, {}, {}, {}, nullptr, {}};
  for (const auto& item : r.items)
    if (auto at = inputs.find(item.page); at != inputs.end() && is_text(item)) at->second.items.push_back(item);
  for (const auto& rc : r.rects)
    if (auto at = inputs.find(rc.page); at != inputs.end()) at->second.rects.push_back(rc);
  for (const auto& l : r.lines)
    if (auto at = inputs.find(l.page); at != inputs.end()) at->second.lines.push_back(l);
  // The structure tree is opt-in, as everywhere in the converter: only
  // --tagged reads it.
  const auto by_page = tagged ? tables::detect_struct::read_struct_tables(loaded->doc)
                              : tables::detect_struct::PageStructTables{};
  for (auto& [n, page_input] : inputs)
    if (auto at = by_page.find(n); at != by_page.end()) page_input.struct_tables = &at->second;
  std::string out;
  for (auto& [n, page] : inputs) {
    page.rect_result = tables::detect_rects::detect_rect_tables(page.items, page.rects, n);
    append_page(out, page);
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  }
  return 0;
}

}  // namespace folioscan::cli
