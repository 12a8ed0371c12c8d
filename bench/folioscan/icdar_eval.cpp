// Table detection and structure scores on ICDAR 2013 (EU half): every page
// through the detectors of each set, in process, as whole pages.
//
//   folioscan_icdar_eval [DIR]   (default: icdar2013-eu of FOLIOSCAN_CORPUS, else of the shared corpus)
//   folioscan_icdar_eval --convert FOLIOSCAN [DIR]
//
// With --convert, each document goes through `FOLIOSCAN convert` instead and
// the pipe tables of its Markdown are scored for structure only (Markdown
// keeps no coordinates to match regions by).
//
// Regions: a found table's box is the box of the items it took; it matches a
// ground-truth region of its page at IoU >= 0.5. Recall counts matched
// regions, precision matched tables. Structure: the right and lower
// neighbours of every non-empty cell, texts reduced to lowercase letters and
// digits, compared as multisets (adjacency precision, recall and F1). Within
// a set, a table that shares an item with an earlier one is left out.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/column_table.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/hint_table.h"

namespace {

namespace fs = std::filesystem;
using folioscan::common::TextItem;
using folioscan::common::DetectedTable;

constexpr float kMatchIou = 0.5f;

// (x0, y0) must be the smaller corner: iou subtracts without sorting, so a box with swapped
// corners overlaps nothing.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

float iou(const Box& a, const Box& b) {
  const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  // Boxes that are apart or only touch score 0, and past this test both have a positive area, so
  // the division is sound. Two 10 x 10 boxes shifted by 5 along x share 50 of 150 units, which
  // gives 0.33 and no match.
  if (w <= 0 || h <= 0) return 0;
  const float inter = w * h;
  return inter / ((a.x1 - a.x0) * (a.y1 - a.y0) + (b.x1 - b.x0) * (b.y1 - b.y0) - inter);
}

// One page as the detectors see it. The item_indices of a found table are positions in `items`, so
// that vector must keep its order and content once detection has run.
struct PageInput {
  std::uint32_t page = 0;
  std::vector<TextItem> items;
  std::vector<folioscan::common::PageRect> rects;
  std::vector<folioscan::common::PageLine> lines;
  // Filled once by extract_pages and read by both the rect and the hint detector, so the rectangle
  // pass is not repeated for every set.
  folioscan::tables::detect_rects::RectTableResult rect_result;  // its tables and its hint regions
};
using Detector = std::function<std::vector<DetectedTable>(const PageInput&)>;

Detector rect_detector() {
  // Returns a copy, which matters because score_document moves tables out of the result while
  // later sets still need the page's own.
  return [](const PageInput& p) { return p.rect_result.tables; };
}
Detector line_detector() {
  return [](const PageInput& p) {
    return folioscan::tables::detect_lines::detect_line_tables(p.items, p.lines, p.page, true, true);
  };
}
Detector hint_detector() {
  return [](const PageInput& p) {
    std::vector<DetectedTable> out;
    // A hint region yields at most one table; regions that yield none are passed over.
    for (const auto& region : p.rect_result.hints)
      if (auto t = folioscan::tables::detect_hint_region_table(p.items, region)) out.push_back(std::move(*t));
    return out;
  };
}
Detector heuristic_detector() {
  return [](const PageInput& p) { return folioscan::tables::detect_heuristic::detect_heuristic_tables_on_page(p.items); };
}
Detector column_detector() {
  return [](const PageInput& p) {
    std::vector<DetectedTable> out;
    if (auto t = folioscan::tables::detect_column_table(p.items, p.page)) out.push_back(std::move(*t));
    return out;
  };
}

struct DetectorSet {
  std::string name;
  std::vector<Detector> detectors;
};

// The order inside a set is a priority: score_document lets the earlier detector claim its items
// first, so moving a detector within a list can change the scores.
std::vector<DetectorSet> detector_sets() {
  return {
      {"rects", {rect_detector()}},
      {"lines", {line_detector()}},
      {"rects+lines", {rect_detector(), line_detector()}},
      {"hint", {hint_detector()}},
      {"column", {column_detector()}},
      {"heuristic", {heuristic_detector()}},
      {"rects+lines+hint+column", {rect_detector(), line_detector(), hint_detector(), column_detector()}},
      {"rects+lines+hint+heuristic+column",
       {rect_detector(), line_detector(), hint_detector(), heuristic_detector(), column_detector()}},
  };
}

// ---- ground truth ----

std::string slurp(const fs::path& p) {
  // A file that can't be opened reads as an empty string, which the callers see as a document
  // without elements or pages.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The integer value of attribute `name` inside one tag's text.
int attr(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // The name must follow white space and be followed by '=', so a longer attribute that merely
    // contains it is passed over.
    const bool starts_word = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t');
    const std::size_t eq = at + name.size();
    if (!starts_word || eq + 1 >= tag.size() || tag[eq] != '=') continue;
    // Skips the '=' and the opening quote; atoi then stops at the closing quote, so x1="52" gives
    // 52. A missing attribute gives 0, the same as a written zero.
    return std::atoi(std::string(tag.substr(eq + 2)).c_str());
  }
  return 0;
}

// Both views point into the XML passed to elements(), so that string must outlive them.
struct Element {
  std::string_view tag, body;
};
// Elements `<name ...>body</name>` (or `<name .../>`) in order; no nesting of the same name.
std::vector<Element> elements(std::string_view xml, std::string_view name) {
  std::vector<Element> out;
  const std::string open = "<" + std::string(name), close = "</" + std::string(name) + ">";
  for (std::size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '>';
    // The character after the name tells `<cell` from a longer name such as `<cells`, which the
    // plain search also finds.
    if (next != ' ' && next != '>' && next != '\n' && next != '/') continue;
    const std::size_t tag_end = xml.find('>', at);
    if (tag_end == std::string_view::npos) break;
    const auto tag = xml.substr(at, tag_end - at + 1);
    // A self-closing tag has no closing tag to look for; searching for one would take the body of
    // a later element.
    if (tag.size() >= 2 && tag[tag.size() - 2] == '/') {
      out.push_back({tag, {}});
      continue;
    }
    // The nearest closing tag ends the body. If there is none, the scan stops and keeps the
    // elements found so far.
    const std::size_t end = xml.find(close, tag_end);
    if (end == std::string_view::npos) break;
    out.push_back({tag, xml.substr(tag_end + 1, end - tag_end - 1)});
  }
  return out;
}

// Both sides of the comparison pass through here, so differences in spacing, case and punctuation
// don't count: "1,234.5 EUR" becomes "12345eur". In the C locale, bytes outside ASCII are dropped
// too. A cell holding only a dash becomes empty and is then treated as an empty cell.
std::string normalised(std::string_view text) {
  std::string storage;
  const auto plain = folioscan::tables::cell_text::strip_script_markup(text, storage);
  std::string out;
  for (unsigned char c : plain)
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

// XML's five named entities, which would otherwise leave their names behind.
std::string without_entities(std::string_view xml_text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < xml_text.size(); ++i) {
    bool replaced = false;
    for (const auto& [name, c] : kEntities)
      if (xml_text.substr(i).starts_with(name)) {
        out += c;
        // The loop's own ++i takes the last step. Replaced text is not read again, so "&amp;lt;"
        // becomes "&lt;" and not "<".
        i += name.size() - 1;
        replaced = true;
        break;
      }
    if (!replaced) out += xml_text[i];
  }
  return out;
}

// (row, column) -> normalised text of one table.
using CellMap = std::map<std::pair<int, int>, std::string>;

// "a\x1fb\x1fR" / "a\x1fb\x1fD" for every right and lower neighbour pair of
// non-empty cells (the nearest non-empty cell of the same row or column).
void add_adjacency(const CellMap& cells, std::multiset<std::string>& out) {
  // Pointers into `cells` are enough here, since the map outlives the call and is not changed.
  std::map<int, std::vector<const std::string*>> columns;
  const std::string* left = nullptr;
  int row = 0;
  for (const auto& [rc, text] : cells) {  // row by row, columns ascending
    if (text.empty()) continue;
    // Comparing the row keeps the last cell of one row from pairing with the first of the next. A
    // row "a", "", "b" gives the single pair a-b, because empty cells don't update `left`.
    if (left && rc.first == row) out.insert(*left + "\x1f" + text + "\x1fR");
    left = &text, row = rc.first;
    columns[rc.second].push_back(&text);
  }
  // Each column's texts are already in row order, because the map was walked row by row. The
  // literal before "D" is split since D is a hex digit and would otherwise become part of the \x1f
  // escape; R needs no such split.
  for (const auto& [col, texts] : columns)
    for (std::size_t i = 1; i < texts.size(); ++i) out.insert(*texts[i - 1] + "\x1f" + *texts[i] + "\x1f" "D");
}

// The pairs of all the document's tables share one multiset, so structure is scored per document
// and does not depend on which found table matched which region.
struct Truth {
  std::vector<std::pair<std::uint32_t, Box>> regions;
  std::multiset<std::string> adjacency;
};

Truth read_truth(const fs::path& reg, const fs::path& str) {
  Truth t;
  const std::string reg_xml = slurp(reg), str_xml = slurp(str);
  for (const auto& region : elements(reg_xml, "region")) {
    const auto boxes = elements(region.body, "bounding-box");
    // A region without a bounding box is left out of the recall count; where there are several
    // boxes, the first stands for the region.
    if (boxes.empty()) continue;
    const auto& b = boxes.front().tag;
    t.regions.push_back({static_cast<std::uint32_t>(attr(region.tag, "page")),
                         Box{float(attr(b, "x1")), float(attr(b, "y1")), float(attr(b, "x2")), float(attr(b, "y2"))}});
  }
  for (const auto& region : elements(str_xml, "region")) {
    // A fresh map per region keeps cells of different tables from becoming neighbours.
    CellMap cells;
    for (const auto& cell : elements(region.body, "cell")) {
      const auto content = elements(cell.body, "content");
      // A cell is placed by its start row and column alone, so a spanning cell is entered once and
      // the positions it covers stay absent, which add_adjacency treats like empty cells.
      cells[{attr(cell.tag, "start-row"), attr(cell.tag, "start-col")}] =
          content.empty() ? std::string() : normalised(without_entities(content.front().body));
    }
    add_adjacency(cells, t.adjacency);
  }
  return t;
}

// ---- scoring ----

struct Score {
  std::size_t regions = 0, regions_matched = 0, tables = 0, tables_matched = 0;
  std::size_t adj_truth = 0, adj_found = 0, adj_correct = 0;
};

struct FoundTable {
  std::uint32_t page;
  Box box;
  const DetectedTable* table;
};

void score_document(const Truth& truth, const std::vector<PageInput>& pages, const DetectorSet& set, Score& s) {
  std::vector<DetectedTable> kept_tables;
  std::vector<std::uint32_t> kept_pages;
  for (const auto& p : pages) {
    // Item indices restart on each page, so the set of claimed items must as well.
    std::unordered_set<std::size_t> taken;
    for (const auto& detect : set.detectors)
      for (auto& t : detect(p)) {
        // One shared item is enough to drop the table, even when the earlier one came from the
        // same detector.
        if (std::any_of(t.item_indices.begin(), t.item_indices.end(), [&](std::size_t i) { return taken.count(i); }))
          continue;
        // Must come before the move below, which takes the index list away with the table.
        taken.insert(t.item_indices.begin(), t.item_indices.end());
        kept_tables.push_back(std::move(t));
        kept_pages.push_back(p.page);
      }
  }
  // Built after kept_tables is complete, because FoundTable keeps pointers into it and further
  // growth could move the tables.
  std::vector<FoundTable> found;
  std::map<std::uint32_t, const PageInput*> by_page;
  for (const auto& p : pages) by_page[p.page] = &p;
  for (std::size_t k = 0; k < kept_tables.size(); ++k) {
    const auto& items = by_page[kept_pages[k]]->items;
    // Starts inside out so the first item sets all four sides. A table without usable items keeps
    // this box, and iou gives 0 for it.
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (std::size_t i : kept_tables[k].item_indices) {
      if (i >= items.size()) continue;
      const auto& it = items[i];
      b.x0 = std::min(b.x0, it.x), b.y0 = std::min(b.y0, it.y);
      b.x1 = std::max(b.x1, it.x + it.width), b.y1 = std::max(b.y1, it.y + it.height);
    }
    found.push_back({kept_pages[k], b, &kept_tables[k]});
  }
  s.regions += truth.regions.size();
  s.tables += found.size();
  // Matching is not one to one: regions and tables are counted separately. A region split into two
  // exact halves scores IoU 0.5 with both, which adds one matched region and two matched tables.
  for (const auto& [page, box] : truth.regions)
    s.regions_matched += std::any_of(found.begin(), found.end(),
                                     [&](const FoundTable& f) { return f.page == page && iou(f.box, box) >= kMatchIou; });
  for (const auto& f : found)
    s.tables_matched += std::any_of(truth.regions.begin(), truth.regions.end(), [&](const auto& r) {
      return r.first == f.page && iou(f.box, r.second) >= kMatchIou;
    });
  std::multiset<std::string> adjacency;
  for (const auto& f : found) {
    CellMap cells;
    for (std::size_t r = 0; r < f.table->cells.size(); ++r)
      for (std::size_t c = 0; c < f.table->cells[r].size(); ++c)
        cells[{static_cast<int>(r), static_cast<int>(c)}] = normalised(f.table->cells[r][c]);
    add_adjacency(cells, adjacency);
  }
  s.adj_truth += truth.adjacency.size();
  s.adj_found += adjacency.size();
  // upper_bound jumps past equal keys, so each distinct pair is handled once. A pair found three
  // times but present twice in the truth earns two.
  for (auto it = adjacency.begin(); it != adjacency.end(); it = adjacency.upper_bound(*it))
    s.adj_correct += std::min(adjacency.count(*it), truth.adjacency.count(*it));
}

std::vector<PageInput> extract_pages(const fs::path& pdf) {
  const std::string bytes = slurp(pdf);
  auto doc = folioscan::pdf::Document::open_bytes(bytes);
  // An unreadable document gives no pages, yet its truth still counts in score_document, so the
  // failure lowers recall.
  if (!doc.ok()) return {};
  const auto maps = folioscan::fonts::tounicode::scan_document_char_maps(*doc);
  auto r = folioscan::extractor::extract_page_text(*doc, maps, {});
  if (!r.ok()) return {};
  std::map<std::uint32_t, PageInput> by_page;
  // Form fields are dropped before detection, so table indices refer to this filtered list and not
  // to the extractor's own.
  for (auto& it : r->items)
    if (it.kind != folioscan::common::TextItemKind::FormField) by_page[it.page].items.push_back(std::move(it));
  for (const auto& rc : r->rects) by_page[rc.page].rects.push_back(rc);
  for (const auto& l : r->lines) by_page[l.page].lines.push_back(l);
  std::vector<PageInput> out;
  for (auto& [n, p] : by_page) {
    p.page = n;
    // Runs once the page's items and rectangles are complete, and before the page is moved into
    // the result.
    p.rect_result = folioscan::tables::detect_rects::detect_rect_tables(p.items, p.rects, n);
    out.push_back(std::move(p));
  }
  return out;
}

// An empty denominator gives 0, so a set that finds no tables prints zeros instead of NaN.
double ratio(std::size_t a, std::size_t b) { return b ? double(a) / double(b) : 0.0; }

// ---- scoring the Markdown of `folioscan convert` ----

std::string run_convert(const std::string& bin, const fs::path& pdf) {
  std::string quoted = "'";
  // Inside single quotes the shell reads a quote as the end, so each one is written as '\''
  // (close, escaped quote, reopen).
  for (char c : pdf.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string out;
  // If the process can't be started or prints nothing, the result is empty: no tables found, while
  // the document's truth still counts.
  if (FILE* f = popen((bin + " convert " + quoted + " 2>/dev/null").c_str(), "r")) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// The cells of one pipe-table line; an escaped pipe stays in its cell.
std::vector<std::string> pipe_cells(std::string_view line) {
  std::vector<std::string> cells;
  std::string cell;
  // Starts after the leading pipe, and a cell is stored when its closing pipe arrives, so text
  // after the last pipe is dropped. "| a | b \| c |" gives " a " and " b | c ".
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (line[i] == '|') {
      cells.push_back(std::move(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// Text without HTML tags (<br>, <sup>), reduced as the ground truth is.
std::string markdown_cell_text(std::string_view cell) {
  std::string plain;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '<') {
      const std::size_t close = cell.find('>', i);
      // A '<' without a later '>' is ordinary text and is kept here.
      if (close != std::string_view::npos) {
        plain += ' ';
        i = close;
        continue;
      }
    }
    plain += cell[i];
  }
  return normalised(plain);
}

// A row of blank cells also passes. Skipping it loses no pair, since its cells would reduce to
// empty text anyway.
bool is_delimiter_row(const std::vector<std::string>& cells) {
  return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
    return !c.empty() && c.find_first_not_of(" :-") == std::string::npos;
  });
}

struct MarkdownTables {
  std::size_t tables = 0;
  std::multiset<std::string> adjacency;
};

MarkdownTables markdown_tables(const std::string& md) {
  MarkdownTables out;
  CellMap cells;
  int row = 0;
  auto flush = [&] {
    // Runs on every line outside a table, so the check keeps plain text from being counted as
    // tables.
    if (!cells.empty()) ++out.tables, add_adjacency(cells, out.adjacency);
    cells.clear();
    row = 0;
  };
  std::size_t start = 0;
  // With <=, a last line without a newline is still read; `start` then becomes size + 1 and ends
  // the loop.
  while (start <= md.size()) {
    std::size_t end = md.find('\n', start);
    if (end == std::string::npos) end = md.size();
    const std::string_view line(md.data() + start, end - start);
    if (line.starts_with("|")) {
      const auto row_cells = pipe_cells(line);
      if (!is_delimiter_row(row_cells)) {
        for (std::size_t c = 0; c < row_cells.size(); ++c)
          cells[{row, static_cast<int>(c)}] = markdown_cell_text(row_cells[c]);
        ++row;
      }
    } else {
      flush();
    }
    start = end + 1;
  }
  // Closes a table that reaches the very end of the text; otherwise the map is already empty and
  // this does nothing.
  flush();
  return out;
}

int score_converted(const std::string& bin, const std::vector<fs::path>& pdfs, const fs::path& dir) {
  std::size_t documents = 0, tables = 0, truth_total = 0, found_total = 0, correct = 0;
  for (const auto& pdf : pdfs) {
    const auto stem = pdf.stem().string();
    const fs::path reg = dir / (stem + "-reg.xml"), str = dir / (stem + "-str.xml");
    // Documents lacking either truth file are skipped, so they affect neither the counts nor the
    // averages.
    if (!fs::exists(reg) || !fs::exists(str)) continue;
    const Truth truth = read_truth(reg, str);
    const auto found = markdown_tables(run_convert(bin, pdf));
    ++documents;
    tables += found.tables;
    truth_total += truth.adjacency.size();
    found_total += found.adjacency.size();
    std::size_t doc_correct = 0;
    for (auto it = found.adjacency.begin(); it != found.adjacency.end(); it = found.adjacency.upper_bound(*it))
      doc_correct += std::min(found.adjacency.count(*it), truth.adjacency.count(*it));
    correct += doc_correct;
    std::printf("%-10s tables %3zu  adjacency %4zu/%-4zu found, %4zu truth\n", stem.c_str(), found.tables, doc_correct,
                found.adjacency.size(), truth.adjacency.size());
  }
  const double p = ratio(correct, found_total), r = ratio(correct, truth_total);
  std::printf("icdar2013-eu via convert: %zu documents, %zu tables\n", documents, tables);
  std::printf("adjP %.3f adjR %.3f adjF1 %.3f\n", p, r, p + r > 0 ? 2 * p * r / (p + r) : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string convert_bin;
  if (argc > 2 && std::string_view(argv[1]) == "--convert") {
    convert_bin = argv[2];
    // Shifts the arguments so that argv[1] is the optional directory in both modes.
    argc -= 2, argv += 2;
  }
  const char* corpus = std::getenv("FOLIOSCAN_CORPUS");
  // The subfolder is appended to the corpus default alone; a directory given on the command line
  // is used as it stands.
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(corpus ? corpus : FOLIOSCAN_CORPUS_DIR) / "icdar2013-eu";
  std::vector<fs::path> pdfs;
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
  // Directory order is unspecified; sorting keeps the per-document output in the same order from
  // run to run.
  std::sort(pdfs.begin(), pdfs.end());
  if (pdfs.empty()) {
    std::fprintf(stderr, "folioscan_icdar_eval: no PDFs in %s\n", dir.c_str());
    return 1;
  }
  if (!convert_bin.empty()) return score_converted(convert_bin, pdfs, dir);
  const auto sets = detector_sets();
  std::vector<Score> scores(sets.size());
  std::size_t documents = 0;
  for (const auto& pdf : pdfs) {
    const auto stem = pdf.stem().string();
    const fs::path reg = dir / (stem + "-reg.xml"), str = dir / (stem + "-str.xml");
    if (!fs::exists(reg) || !fs::exists(str)) continue;
    const Truth truth = read_truth(reg, str);
    const auto pages = extract_pages(pdf);
    ++documents;
    // Pages are extracted once and shared by the sets; scores[k] belongs to sets[k].
    for (std::size_t k = 0; k < sets.size(); ++k) score_document(truth, pages, sets[k], scores[k]);
  }
  std::printf("icdar2013-eu: %zu documents\n", documents);
  std::printf("%-28s %9s %9s %7s %7s %7s %7s %7s\n", "detectors", "regions", "tables", "recall", "prec", "adjP",
              "adjR", "adjF1");
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const auto& s = scores[k];
    const double p = ratio(s.adj_correct, s.adj_found), r = ratio(s.adj_correct, s.adj_truth);
    std::printf("%-28s %4zu/%-4zu %4zu/%-4zu %7.3f %7.3f %7.3f %7.3f %7.3f\n", sets[k].name.c_str(),
                s.regions_matched, s.regions, s.tables_matched, s.tables, ratio(s.regions_matched, s.regions),
                ratio(s.tables_matched, s.tables), p, r, p + r > 0 ? 2 * p * r / (p + r) : 0.0);
  }
  return 0;
}
