// The rectangle detector over the shared corpus through `folioscan dump-items
// --tables`: every misc/ file runs to its end, the WARN report's row rects
// give one table a page, and icdar2013-eu is scored for region recall and
// precision and for cell adjacency, region recall and adjacency F1 held to
// floors (the level reached, rounded down) so that a regression fails.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

#include "folioscan/pdf/corpus_dir.h"

namespace folioscan::tables {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The status is the raw wait status from pclose, to be read with WIFEXITED and WEXITSTATUS; it
// stays -1 if the command could not be started, which the tests count as a failure.
struct Run {
  int status = -1;
  std::vector<Json> lines;
};

// Runs the built binary through the shell and keeps each output line that parses as JSON. Standard
// error is thrown away, so what a failing run leaves behind is its status and the lines it had
// already written.
Run dump_tables(const fs::path& pdf, const std::string& flag = "--tables") {
  Run out;
  const std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan dump-items '" + pdf.string() + "' " +
                          flag + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::string text;
  char buf[1 << 16];
  // Reads to the end of the output before pclose, so the child is never cut off while still
  // writing.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  out.status = pclose(p);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (auto j = Json::parse(line, nullptr, false); !j.is_discarded()) out.lines.push_back(std::move(j));
  return out;
}

struct Box {
  float x0, y0, x1, y1;
};
// Intersection over union, 0 for boxes that do not meet. Two 10 by 10 boxes shifted by 5 along x
// share 50 of 150, which gives 0.33 and misses the 0.5 that the region scores ask for.
float iou(const Box& a, const Box& b) {
  const float ix = std::max(0.0f, std::min(a.x1, b.x1) - std::max(a.x0, b.x0));
  const float iy = std::max(0.0f, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
  const float inter = ix * iy;
  const float uni = (a.x1 - a.x0) * (a.y1 - a.y0) + (b.x1 - b.x0) * (b.y1 - b.y0) - inter;
  return uni > 0 ? inter / uni : 0;
}

struct Table {
  int page;
  Box box;
  std::vector<std::vector<std::string>> cells;
};

// Tables with the box of their items, per dump.
std::vector<Table> found_tables(const Run& run) {
  // Items are numbered per page in the order of their lines, and a table's indices are looked up
  // among those read so far, so the dump has to print a page's items before its tables.
  std::map<int, std::vector<Json>> items;
  std::vector<Table> out;
  for (const auto& j : run.lines) {
    if (j.contains("text") && j.contains("page")) items[j["page"].get<int>()].push_back(j);
    if (!j.contains("detector")) continue;
    const int page = j["page"].get<int>();
    // Starts inside out so that the first item sets all four sides. A table without usable items
    // keeps this box, whose overlap with any region comes out as 0.
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (std::size_t i : j["item_indices"].get<std::vector<std::size_t>>()) {
      if (i >= items[page].size()) continue;
      const auto& it = items[page][i];
      const float x = it["x"].get<float>(), y = it["y"].get<float>();
      // A width or height that is not a number counts as 0, so the item still adds its x and y to
      // the box.
      const float w = it["width"].is_number() ? it["width"].get<float>() : 0;
      const float h = it["height"].is_number() ? it["height"].get<float>() : 0;
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x + w), b.y1 = std::max(b.y1, y + h);
    }
    out.push_back({page, b, j["cells"].get<std::vector<std::vector<std::string>>>()});
  }
  return out;
}

// A file that cannot be opened gives an empty string, which callers test for to notice missing
// truth.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps letters and digits only, in lower case, so spacing and punctuation do not decide a match:
// "Total (1,234)" becomes "total1234". Pipes go too, so they can safely separate the parts of an
// adjacency key. The unsigned char matters because isalnum is undefined for negative values.
std::string normalise(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

// Right and below neighbour pairs of a grid of normalised texts (empty cells
// skipped), as "a|b|r" / "a|b|d" keys.
std::multiset<std::string> adjacency(const std::map<std::pair<int, int>, std::string>& grid) {
  // A multiset, since the same pair may occur several times in one table and each occurrence
  // counts.
  std::multiset<std::string> out;
  for (const auto& [rc, text] : grid) {
    if (text.empty()) continue;
    // The map is ordered by row, then column, so the keys after rc are the cells to its right
    // until the row changes. A row of a, empty, b gives "a|b|r".
    for (auto it = grid.upper_bound(rc); it != grid.end() && it->first.first == rc.first; ++it)
      if (!it->second.empty()) {
        out.insert(text + "|" + it->second + "|r");
        break;
      }
    // Goes down row by row in the same column. A row with no cell there, as under a spanning cell
    // recorded only at its start, is passed over like an empty one.
    for (int r = rc.first + 1;; ++r) {
      auto it = std::find_if(grid.begin(), grid.end(), [&](const auto& e) {
        return e.first.first == r && e.first.second == rc.second;
      });
      // Ends the walk only when no row at or below r exists; a gap in this column alone must not
      // stop it, because a later row may still hold the neighbour.
      if (grid.lower_bound({r, 0}) == grid.end()) break;
      if (it != grid.end() && !it->second.empty()) {
        out.insert(text + "|" + it->second + "|d");
        break;
      }
    }
  }
  return out;
}

// The elements named `name` in `xml`: their opening tag and their body.
// std::regex recurses per character and overflows on whole files.
std::vector<std::pair<std::string, std::string>> elements(const std::string& xml, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string open = "<" + name, close = "</" + name + ">";
  // Plain searches for the opening tag, its end and the first closing tag after it. The next
  // search starts one character further on, so elements inside a found body are seen as well.
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const std::size_t tag_end = xml.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t end = xml.find(close, tag_end);
    // An element without a closing tag ends the search, so a caller looking for self-closing tags
    // must supply one.
    if (end == std::string::npos) break;
    out.emplace_back(xml.substr(at, tag_end - at + 1), xml.substr(tag_end + 1, end - tag_end - 1));
  }
  return out;
}

// Integer attributes of one tag.
std::map<std::string, int> attributes(const std::string& tag) {
  // Accepts either quote style and whole numbers only; an attribute with any other value is left
  // out, and reading it through operator[] then gives 0.
  static const std::regex attr(R"(([a-z0-9-]+)=['"](-?\d+)['"])");
  std::map<std::string, int> out;
  for (std::sregex_iterator m(tag.begin(), tag.end(), attr), end; m != end; ++m) out[(*m)[1]] = std::stoi((*m)[2]);
  return out;
}

// The adjacency pairs of every table of one structure truth file.
std::multiset<std::string> truth_adjacency(const std::string& str) {
  // Pairs are built within one region at a time and then pooled, so no pair joins cells of two
  // regions.
  std::multiset<std::string> out;
  for (const auto& [tag, body] : elements(str, "region")) {
    std::map<std::pair<int, int>, std::string> grid;
    for (const auto& [ctag, inner] : elements(body, "cell")) {
      auto a = attributes(ctag);
      const auto content = elements(inner, "content");
      // Cells are keyed by where they start, so a spanning cell appears once. One without content
      // stays in the grid as empty text, and adjacency looks past it.
      grid[{a["start-row"], a["start-col"]}] = content.empty() ? "" : normalise(content[0].second);
    }
    const auto adj = adjacency(grid);
    out.insert(adj.begin(), adj.end());
  }
  return out;
}

// Adjacency pairs found and given, summed over documents, and their F1.
struct AdjacencyTally {
  std::size_t given = 0, found = 0, correct = 0;
  void add(const std::multiset<std::string>& truth, const std::multiset<std::string>& got) {
    given += truth.size();
    found += got.size();
    // Goes over distinct keys and credits each as often as both sides have it. A pair given twice
    // and found three times adds 2 to correct, 2 to given and 3 to found, so repeats cost
    // precision.
    for (const auto& k : std::set<std::string>(got.begin(), got.end())) correct += std::min(got.count(k), truth.count(k));
  }
  // Precision, recall and F1 fall back to 0 when their divisor is 0, so an empty run fails a floor
  // instead of producing NaN.
  double precision() const { return found ? double(correct) / double(found) : 0; }
  double recall() const { return given ? double(correct) / double(given) : 0; }
  double f1() const {
    const double p = precision(), r = recall();
    return p + r > 0 ? 2 * p * r / (p + r) : 0;
  }
};

TEST(CorpusTablesTest, EveryMiscFileRunsToItsEnd) {
  ASSERT_TRUE(folioscan::testing::corpus_has_pdfs("misc"));
  for (const auto& pdf : folioscan::testing::corpus_pdfs("misc")) {
    const auto run = dump_tables(pdf);
    // Catches a crash by signal or a command that never started; the exit code below means
    // something only once this holds.
    ASSERT_TRUE(WIFEXITED(run.status)) << pdf;
    const bool unreadable = folioscan::testing::is_unreadable_by_design(pdf);
    EXPECT_EQ(WEXITSTATUS(run.status), unreadable ? 1 : 0) << pdf;
    const bool texts = std::any_of(run.lines.begin(), run.lines.end(), [](const Json& j) { return j.contains("text"); });
    // Checked in both directions: a readable file with text must give at least one text item, and
    // a file marked as unreadable or without text must give none.
    EXPECT_EQ(texts, !unreadable && !folioscan::testing::has_no_text(pdf)) << pdf;
  }
}

TEST(CorpusTablesTest, WarnReportRowsBecomeOneTableAPage) {
  ASSERT_TRUE(folioscan::testing::corpus_has("misc/pdfplumber_WARN-Report-for-7-1-2015-to-03-25-2016.pdf"));
  const auto pdf = folioscan::testing::corpus_dir() / "misc" / "pdfplumber_WARN-Report-for-7-1-2015-to-03-25-2016.pdf";
  const auto run = dump_tables(pdf);
  ASSERT_EQ(run.status, 0);
  std::map<int, std::vector<std::size_t>> rows_by_page;
  std::map<int, std::size_t> text_rows;
  std::map<int, std::set<long>> baselines;
  for (const auto& j : run.lines) {
    // Baselines are rounded to whole units, so items of one printed row whose heights differ
    // slightly usually count once. The count is only printed, as a yardstick for the row numbers
    // beside it.
    if (j.contains("text") && j["y"].is_number()) baselines[j["page"].get<int>()].insert(std::lround(j["y"].get<float>()));
    if (j.contains("detector")) rows_by_page[j["page"].get<int>()].push_back(j["rows"].size());
  }
  ASSERT_FALSE(baselines.empty()) << "no text items";
  for (const auto& [page, ys] : baselines) {
    // Pages are taken from the text items, so a page with text but no table gets an empty list
    // here and fails, as does one whose table was split.
    const auto& found = rows_by_page[page];
    std::printf("page %d: %zu text rows, tables with rows:", page, ys.size());
    for (std::size_t r : found) std::printf(" %zu", r);
    std::printf("\n");
    EXPECT_EQ(found.size(), 1u) << "page " << page;
  }
}

// Each detector alone and both together (a lines table sharing items with a
// rects table is left out), with the floors of its region recall and
// adjacency F1.
struct ScoreFloors {
  // Appended to "--tables": "=rects" or "=lines" picks one detector, and the empty string leaves
  // the plain flag.
  const char* detectors;
  double recall, f1;
};
class CorpusScoresTest : public ::testing::TestWithParam<ScoreFloors> {};

TEST_P(CorpusScoresTest, Icdar2013EuScores) {
  ASSERT_TRUE(folioscan::testing::corpus_has_pdfs("icdar2013-eu"));
  const auto dir = folioscan::testing::corpus_dir() / "icdar2013-eu";
  const std::string flag = std::string("--tables") + GetParam().detectors;
  std::size_t gt_regions = 0, gt_matched = 0, found_total = 0, found_matched = 0;
  AdjacencyTally tally;
  for (const auto& e : fs::directory_iterator(dir)) {
    const auto name = e.path().filename().string();
    // This one file is left out by name; every other PDF in the directory must have both truth
    // files, or the checks below fail.
    if (e.path().extension() != ".pdf" || name == "eu-009b.pdf") continue;
    const auto stem = e.path().stem().string();
    const auto run = dump_tables(e.path(), flag);
    EXPECT_EQ(run.status, 0) << name;
    const auto found = found_tables(run);
    std::vector<std::pair<int, Box>> truth;
    const std::string reg = slurp(dir / (stem + "-reg.xml"));
    EXPECT_FALSE(reg.empty()) << "no region truth for " << name;
    for (const auto& [tag, body] : elements(reg, "region")) {
      // The bounding box has no closing tag that elements could find, so one is added to the
      // region's body; only the attributes of the opening tag are used.
      const auto boxes = elements(body + "</bounding-box>", "bounding-box");
      if (boxes.empty()) continue;
      auto b = attributes(boxes[0].first);
      truth.push_back({attributes(tag)["page"], Box{float(b["x1"]), float(b["y1"]), float(b["x2"]), float(b["y2"])}});
    }
    gt_regions += truth.size();
    // Counts regions, each at most once, that some table on the same page covers with an overlap
    // of at least 0.5.
    for (const auto& [page, box] : truth)
      gt_matched += std::any_of(found.begin(), found.end(),
                                [&](const Table& t) { return t.page == page && iou(t.box, box) >= 0.5f; });
    found_total += found.size();
    // The same test counted from the side of the tables. The two numbers can differ: two
    // overlapping tables may both match one region, raising found_matched by 2 and gt_matched by
    // 1.
    for (const auto& t : found)
      found_matched += std::any_of(truth.begin(), truth.end(),
                                   [&](const auto& g) { return g.first == t.page && iou(t.box, g.second) >= 0.5f; });
    // Pooled over the whole document without page or position, so the adjacency score judges
    // structure even where a table's box misses its region.
    std::multiset<std::string> found_adj;
    const std::string str = slurp(dir / (stem + "-str.xml"));
    EXPECT_FALSE(str.empty()) << "no structure truth for " << name;
    for (const auto& t : found) {
      std::map<std::pair<int, int>, std::string> grid;
      for (std::size_t r = 0; r < t.cells.size(); ++r)
        for (std::size_t c = 0; c < t.cells[r].size(); ++c)
          grid[{static_cast<int>(r), static_cast<int>(c)}] = normalise(t.cells[r][c]);
      const auto adj = adjacency(grid);
      found_adj.insert(adj.begin(), adj.end());
    }
    tally.add(truth_adjacency(str), found_adj);
  }
  const double recall = gt_regions ? double(gt_matched) / double(gt_regions) : 0;
  const double precision = found_total ? double(found_matched) / double(found_total) : 0;
  const double ap = tally.precision(), ar = tally.recall(), f1 = tally.f1();
  std::printf("icdar2013-eu %s: regions %zu/%zu recall %.3f; tables %zu/%zu precision %.3f; "
              "adjacency P %.3f R %.3f F1 %.3f\n",
              flag.c_str(), gt_matched, gt_regions, recall, found_matched, found_total, precision, ap, ar, f1);
  // Guards against an empty set of truth; the floors themselves apply to sums over all files, so
  // large tables weigh more than small ones.
  EXPECT_GT(gt_regions, 0u);
  EXPECT_GE(recall, GetParam().recall);
  EXPECT_GE(f1, GetParam().f1);
}

// The cells of each pipe table of `folioscan convert`'s Markdown, by row and
// column, the delimiter row left out; an escaped pipe stays in its cell and
// a tag (<br>, <sup>) parts words.
std::vector<std::map<std::pair<int, int>, std::string>> markdown_grids(const std::string& md) {
  std::vector<std::map<std::pair<int, int>, std::string>> out;
  std::map<std::pair<int, int>, std::string> grid;
  int row = 0;
  std::istringstream in(md);
  // Runs once more after the last line, because a table that reaches the end of the text has no
  // following line to close it.
  for (std::string line;; ) {
    const bool more = static_cast<bool>(std::getline(in, line));
    if (!more || !line.starts_with("|")) {
      // Any line that does not start with a pipe ends the current table, so two tables need only
      // one such line between them.
      if (!grid.empty()) out.push_back(std::move(grid));
      grid.clear();
      row = 0;
      if (!more) break;
      continue;
    }
    std::vector<std::string> cells(1);
    for (std::size_t i = 1; i < line.size(); ++i) {
      // Has to be tested before the bare pipe, otherwise an escaped pipe would split its cell and
      // shift the columns after it.
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
        cells.back() += '|';
        ++i;
      } else if (line[i] == '|') {
        cells.emplace_back();
      } else if (line[i] == '<' && line.find('>', i) != std::string::npos) {
        cells.back() += ' ';
        // Jumps to the end of the tag, since the letters of <br> would otherwise survive normalise
        // and spoil the match. A "<" with no ">" after it on the line is kept as text.
        i = line.find('>', i);
      } else {
        cells.back() += line[i];
      }
    }
    // The line |a|b| gives a, b and an empty cell opened by the last pipe; dropping that one
    // leaves two.
    cells.pop_back();  // after the closing pipe
    // A row of blank or dash-only cells is taken for a delimiter too. That changes no pair, as
    // such cells normalise to nothing and adjacency looks past them.
    const bool delimiter = !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
      return !c.empty() && c.find_first_not_of(" :-") == std::string::npos;
    });
    if (delimiter) continue;
    for (std::size_t c = 0; c < cells.size(); ++c) grid[{row, static_cast<int>(c)}] = normalise(cells[c]);
    ++row;
  }
  return out;
}

// Returns an empty string if the command cannot be started; its document then adds truth pairs but
// no found ones and lowers the recall.
std::string converted(const fs::path& pdf) {
  const std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan convert '" + pdf.string() + "' 2>/dev/null";
  std::string md;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[1 << 16];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) md.append(buf, n);
    pclose(p);
  }
  return md;
}

// The whole converter's tables: Markdown keeps no coordinates, so only the
// structure (cell adjacency F1) is scored, held to the level reached.
TEST(CorpusScoresTest, Icdar2013EuAdjacencyThroughConvert) {
  constexpr double kF1Floor = 0.95;
  ASSERT_TRUE(folioscan::testing::corpus_has_pdfs("icdar2013-eu"));
  const auto dir = folioscan::testing::corpus_dir() / "icdar2013-eu";
  AdjacencyTally tally;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".pdf") continue;
    const std::string str = slurp(dir / (e.path().stem().string() + "-str.xml"));
    // A PDF without structure truth is skipped here, not reported; the check on tally.given below
    // fails if that leaves nothing to score.
    if (str.empty()) continue;
    std::multiset<std::string> found_adj;
    for (const auto& grid : markdown_grids(converted(e.path()))) {
      const auto adj = adjacency(grid);
      found_adj.insert(adj.begin(), adj.end());
    }
    tally.add(truth_adjacency(str), found_adj);
  }
  std::printf("icdar2013-eu via convert: adjacency P %.3f R %.3f F1 %.3f\n", tally.precision(), tally.recall(),
              tally.f1());
  EXPECT_GT(tally.given, 0u);
  EXPECT_GE(tally.f1(), kF1Floor);
}

// The floors of one detector alone are lower than those of both together, so each run is held to
// its own level.
INSTANTIATE_TEST_SUITE_P(Detectors, CorpusScoresTest,
                         ::testing::Values(ScoreFloors{"=rects", 0.27, 0.45}, ScoreFloors{"=lines", 0.09, 0.34},
                                           ScoreFloors{"", 0.34, 0.62}),
                         [](const ::testing::TestParamInfo<ScoreFloors>& info) {
                           const std::string_view detectors = info.param.detectors;
                           // Drops the leading "=", because a test name may hold only letters,
                           // digits and underscores; the empty suffix needs a name of its own.
                           return detectors.empty() ? std::string("all") : std::string(detectors.substr(1));
                         });

}  // namespace
}  // namespace folioscan::tables
