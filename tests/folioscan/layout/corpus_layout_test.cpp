// The layout over the shared corpus of real PDFs: every readable
// document lays out without a crash and loses no item, the Federal Register
// body pages read in three columns, and no numeric table cell of the ICDAR
// 2013 documents that lies in a margin band is taken for a page number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "folioscan/extractor/corpus_extraction.h"
#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/layout_routines.h"
#include "folioscan/layout/page_numbers.h"
#include "folioscan/pdf/corpus_dir.h"

namespace folioscan::layout {
namespace {

namespace fs = std::filesystem;

TEST(CorpusLayout, EveryDocumentLaysOutWithoutLosingItems) {
  // Stops the test when the corpus is absent; otherwise the loop would run zero times and pass
  // having checked nothing.
  ASSERT_TRUE(testing::corpus_has_pdfs());
  for (const auto& f : testing::corpus_pdfs()) {
    SCOPED_TRACE(f.string());
    auto x = testing::extract_corpus_pdf(f);
    if (!x) continue;
    // Image boxes are keyed by page and stored as corners, so an item at x 10 with width 30 spans
    // 10 to 40. They must be gathered before the items are moved out below.
    PageBoxes images;
    for (const auto& it : x->extraction.items)
      if (it.kind == common::TextItemKind::Image) images[it.page].push_back({it.x, it.y, it.x + it.width, it.y + it.height});
    // Holds in both directions: a document listed as having no text must yield no items, and any
    // other must yield at least one.
    EXPECT_NE(x->extraction.items.empty(), !testing::has_no_text(f));
    auto stripped = group_page_items(std::move(x->extraction.items), static_cast<std::uint32_t>(x->pages.size()));
    // The baseline is taken after group_page_items, so whatever that step removes is not counted
    // as lost by the layout. It must be read before the items are moved into group_banded_layout.
    const std::size_t kept = stripped.items.size();
    const auto lines = group_banded_layout(std::move(stripped.items), x->extraction.word_gap_ratios, {}, {}, images, false);
    std::size_t laid = 0;
    for (const auto& l : lines) laid += l.items.size();
    EXPECT_EQ(laid, kept);
  }
}

TEST(CorpusLayout, FederalRegisterBodyPagesHaveThreeColumns) {
  ASSERT_TRUE(testing::corpus_has("misc/pdfplumber_federal-register-2020-17221.pdf"));
  const fs::path f = testing::corpus_dir() / "misc" / "pdfplumber_federal-register-2020-17221.pdf";
  auto x = testing::extract_corpus_pdf(f);
  ASSERT_TRUE(x);
  auto stripped = group_page_items(std::move(x->extraction.items), static_cast<std::uint32_t>(x->pages.size()));
  for (std::uint32_t p = 1; p <= 6; ++p) EXPECT_EQ(detect_columns(stripped.items, p, false).size(), 3u) << "page " << p;
}

// Member order matches the capture order of the cell pattern: x1, x2, y1, y2, not corner pairs.
struct Cell {
  std::uint32_t page;
  float x1, x2, y1, y2;
};

// The numeric cells of a structure file whose box reaches into a margin band.
std::vector<Cell> margin_number_cells(const fs::path& str) {
  // A file that cannot be opened leaves the text empty and so yields no cells, which is why the
  // caller checks separately that it exists.
  std::ifstream in(str);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string xml = ss.str();
  std::vector<Cell> out;
  const std::regex region(R"re(<region[^>]*page="(\d+)")re");
  const std::regex cell(
      R"re(<bounding-box x1="([-\d.]+)" x2="([-\d.]+)" y1="([-\d.]+)" y2="([-\d.]+)"/>\s*<content>([^<]*)</content>)re");
  // Region openings with their page, in file order.
  std::vector<std::pair<std::size_t, std::uint32_t>> regions;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), region); it != std::sregex_iterator(); ++it)
    regions.emplace_back(static_cast<std::size_t>(it->position()), std::stoul((*it)[1]));
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it) {
    const auto at = static_cast<std::size_t>(it->position());
    std::uint32_t page = 0;
    // Regions are in file order, so the last one opening before the cell wins. With regions at
    // offsets 50 (page 1) and 900 (page 2), a cell at 1200 gets page 2.
    for (const auto& [pos, p] : regions)
      if (pos < at) page = p;
    const Cell c{page, std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3]), std::stof((*it)[4])};
    if (!is_numeric_without_letters((*it)[5].str())) continue;
    // Touching a band is enough: a cell from y 95 to 108 is kept, one from 300 to 310 is not.
    if (c.y1 < 100 || c.y2 > 720) out.push_back(c);
  }
  return out;
}

TEST(CorpusLayout, MarginTableNumbersStay) {
  ASSERT_TRUE(testing::corpus_has_pdfs("icdar2013-eu"));
  constexpr float kSlack = 2.0f;
  std::size_t cells = 0, vanished = 0;
  for (const auto& f : testing::corpus_pdfs("icdar2013-eu")) {
    const auto str = f.parent_path() / (f.stem().string() + "-str.xml");
    EXPECT_TRUE(fs::is_regular_file(str)) << str;
    const auto margin = margin_number_cells(str);
    if (margin.empty()) continue;
    auto x = testing::extract_corpus_pdf(f);
    if (!x) continue;
    // A copy is needed because the move below gives the originals away, while number_mask is read
    // by position in this original order.
    const auto items = x->extraction.items;
    EXPECT_FALSE(items.empty()) << f;
    const auto s = group_page_items(std::move(x->extraction.items), static_cast<std::uint32_t>(x->pages.size()));
    for (const auto& c : margin) {
      ++cells;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const common::TextItem& it = items[i];
        const float cx = it.x + it.width * 0.5f;
        // The item's horizontal centre and its y must both fall in the cell, widened by the slack:
        // a cell from x 100 to 120 accepts centres from 98 to 122.
        if (s.number_mask[i] && it.page == c.page && cx >= c.x1 - kSlack && cx <= c.x2 + kSlack &&
            it.y >= c.y1 - kSlack && it.y <= c.y2 + kSlack) {
          ++vanished;
          ADD_FAILURE() << f.filename().string() << " page " << c.page << ": '" << it.text << "' at " << it.x << ","
                        << it.y;
          // One masked item is enough, so each cell adds at most one to vanished.
          break;
        }
      }
    }
  }
  // Without this, a run that compared no cells would pass the next check trivially.
  EXPECT_GT(cells, 0u);
  EXPECT_EQ(vanished, 0u) << "of " << cells << " numeric margin cells";
}

}  // namespace
}  // namespace folioscan::layout
