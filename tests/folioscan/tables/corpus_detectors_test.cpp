// Every page of every shared-corpus PDF through every table detector, each on
// the whole page: no detector may crash or hang, a table's item indices lie
// inside the page's item list and are unique, and every cell text that is not
// a bare leader reaches the table's Markdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/unicode_space.h"
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/corpus_dir.h"
#include "folioscan/tables/column_table.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/detect_struct/struct_tree.h"
#include "folioscan/tables/format.h"
#include "folioscan/tables/hint_table.h"

namespace folioscan::tables {
namespace {

namespace fs = std::filesystem;

// Everything the detectors read for one page, gathered once so that they all see the same input. A
// table's item_indices are positions in items, so that vector must keep its order and length from
// detection until check_page has compared them.
struct PageInput {
  std::uint32_t page = 0;
  std::vector<common::TextItem> items;
  std::vector<common::PageRect> rects;
  std::vector<common::PageLine> lines;
  detect_rects::RectTableResult rect_result;  // its tables and its hint regions
  std::vector<detect_struct::StructTable> struct_tables;  // the structure tree's tables on the page
};

using Detector = std::function<std::vector<common::DetectedTable>(const PageInput&)>;

// One line per detector; each runs on the whole page, as `folioscan tables` does.
const std::vector<std::pair<std::string, Detector>>& detectors() {
  // Built on the first call and shared afterwards; check_page walks it in this order and puts the
  // name into each fault. The rect and hint entries only read rect_result, so that field must be
  // filled before the list is run.
  static const std::vector<std::pair<std::string, Detector>> all = {
      {"struct",
       [](const PageInput& p) { return detect_struct::detect_struct_tables(p.items, p.struct_tables, p.page); }},
      {"rect", [](const PageInput& p) { return p.rect_result.tables; }},
      {"line",
       [](const PageInput& p) { return detect_lines::detect_line_tables(p.items, p.lines, p.page, true, true); }},
      {"hint",
       [](const PageInput& p) {
         // A hint region that yields no table adds nothing, so the result can be shorter than the
         // list of hints.
         std::vector<common::DetectedTable> out;
         for (const auto& region : p.rect_result.hints)
           if (auto t = detect_hint_region_table(p.items, region)) out.push_back(std::move(*t));
         return out;
       }},
      {"heuristic", [](const PageInput& p) { return detect_heuristic::detect_heuristic_tables_on_page(p.items); }},
      {"column",
       [](const PageInput& p) {
         std::vector<common::DetectedTable> out;
         if (auto t = detect_column_table(p.items, p.page)) out.push_back(std::move(*t));
         return out;
       }},
  };
  return all;
}

// A cell made only of leader characters (space, ".", "·", "․", "…") carries no text.
bool is_leader_only(std::string_view text) {
  // Steps by whole code points, since the dots and the ellipsis beyond ASCII take several bytes in
  // UTF-8. An empty text falls through to true, which is how check_page passes over empty cells.
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, len] = base::text::decode_at(text, i);
    if (c != ' ' && c != '.' && c != 0xB7 && c != 0x2024 && c != 0x2026 && !base::text::is_white_space(c)) return false;
    i += len;
  }
  return true;
}

// The renderer writes line breaks as spaces, and pipes in grid cells as "\|".
std::string flattened(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // In a CR LF pair only the LF gives a space, so the pair becomes one space and not two; a lone
    // CR or LF gives one as well.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i] == '\r' || s[i] == '\n' ? ' ' : s[i];
  }
  return out;
}
// A run of backslashes is doubled only when a pipe follows it directly; elsewhere it is kept as it
// stands. The cell a\|b becomes a\\\|b: the run of one turns into two, then the pipe brings its
// own.
std::string escaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      std::size_t end = i;
      while (end < s.size() && s[end] == '\\') ++end;
      out.append((end - i) * (end < s.size() && s[end] == '|' ? 2 : 1), '\\');
      // Leaves i on the last backslash of the run, so the loop's increment lands on the character
      // after it and a pipe there still gets its escape.
      i = end - 1;
    } else {
      out += s[i] == '|' ? std::string("\\|") : std::string(1, s[i]);
    }
  }
  return out;
}
// Contents lists print a page cell without the leader in front of it.
std::string_view without_leader(std::string_view s) {
  while (!s.empty()) {
    if (s.front() == '.' || s.front() == ' ') {
      s.remove_prefix(1);
    } else if (s.starts_with("\u2026")) {
      // The ellipsis is three bytes in UTF-8. A cell ". . … 12" shrinks to "12", while dots after
      // the first other character stay.
      s.remove_prefix(3);
    } else {
      break;
    }
  }
  return s;
}

// A substring search over the whole Markdown, so it shows that a text arrives, not that it stands
// in the right row or column. The escaped form is tried besides the plain one because the caller
// does not say which way the table was rendered.
bool cell_reaches(const std::string& markdown, std::string_view cell, bool contents) {
  const std::string flat = flattened(base::text::trim_white_space(cell));
  if (markdown.find(flat) != std::string::npos || markdown.find(escaped(flat)) != std::string::npos) return true;
  return contents && markdown.find(flattened(without_leader(flat))) != std::string::npos;
}

// What went wrong on one page, one line each.
std::vector<std::string> check_page(const PageInput& input) {
  // Faults are collected and not asserted here, so one bad table does not hide those of the
  // detectors after it.
  std::vector<std::string> faults;
  for (const auto& [name, detect] : detectors()) {
    const auto tables = detect(input);
    for (std::size_t t = 0; t < tables.size(); ++t) {
      const auto& table = tables[t];
      const std::string where = "page " + std::to_string(input.page) + " " + name + " table " + std::to_string(t);
      std::set<std::size_t> seen;
      for (const std::size_t i : table.item_indices) {
        if (i >= input.items.size()) faults.push_back(where + ": index " + std::to_string(i) + " out of range");
        if (!seen.insert(i).second) faults.push_back(where + ": index " + std::to_string(i) + " twice");
      }
      const std::string markdown = format::table_to_markdown(table);
      for (const auto& row : table.cells)
        for (const auto& cell : row)
          if (!is_leader_only(cell) && !cell_reaches(markdown, cell, table.is_contents_table))
            faults.push_back(where + ": cell '" + cell + "' missing from its Markdown");
    }
  }
  return faults;
}

TEST(CorpusDetectorsTest, EveryPageThroughEveryDetector) {
  // Without this an empty corpus would leave the loop with nothing to do.
  ASSERT_TRUE(folioscan::testing::corpus_has_pdfs());
  std::size_t pages = 0, files = 0;
  for (const auto& path : folioscan::testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto doc = pdf::Document::open_bytes(bytes);
    if (!doc.ok()) {
      // Only a file known to be unreadable may fail to open; for any other the error message is
      // reported and the run goes on.
      EXPECT_TRUE(folioscan::testing::is_unreadable_by_design(path)) << doc.error().message;
      continue;
    }
    const auto maps = fonts::tounicode::scan_document_char_maps(*doc);
    auto r = extractor::extract_page_text(*doc, maps, {});
    if (!r.ok()) {
      ADD_FAILURE() << r.error().message;
      continue;
    }
    ++files;
    auto struct_tables = detect_struct::read_struct_tables(*doc);
    std::map<std::uint32_t, PageInput> by_page;
    // Form fields are dropped before any detector runs, so item indices count the remaining items
    // of the page, in extraction order.
    for (auto& item : r->items)
      if (item.kind != common::TextItemKind::FormField) by_page[item.page].items.push_back(std::move(item));
    // A page with rectangles or lines but no text gets an entry too, so the detectors also meet an
    // empty item list.
    for (const auto& rc : r->rects) by_page[rc.page].rects.push_back(rc);
    for (const auto& l : r->lines) by_page[l.page].lines.push_back(l);
    for (auto& [number, input] : by_page) {
      input.page = number;
      // Has to come after the items and rects are sorted by page and before check_page, which
      // takes both the rect tables and the hint regions from this result.
      input.rect_result = detect_rects::detect_rect_tables(input.items, input.rects, number);
      if (auto it = struct_tables.find(number); it != struct_tables.end()) input.struct_tables = std::move(it->second);
      ++pages;
      for (const auto& fault : check_page(input)) ADD_FAILURE() << path.filename().string() << " " << fault;
    }
  }
  std::printf("%zu files, %zu pages, %zu detectors\n", files, pages, detectors().size());
  EXPECT_GT(pages, 0u);
}

}  // namespace
}  // namespace folioscan::tables
