// The structure tree in the page driver: its tables go first in a band's
// cascade (and only when they hold at least half of the band), they reach
// the Markdown exactly as the table renderer writes them, and its roles are
// used only when they cover at least half of the items.
#include <gtest/gtest.h>

#include "driver_items.h"
#include "folioscan/markdown/render_pages.h"
#include "folioscan/markdown/table_cascade.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/format.h"

namespace folioscan::markdown {
namespace {

using tables::detect_struct::McidRef;
using tables::detect_struct::StructCell;
using tables::detect_struct::StructTable;
using testing::text_at;

std::size_t occurrences_of(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// What the cascade made of one band.
struct BandOutcome {
  PageTables tables;
  ConsumedItems consumed;
  std::vector<std::vector<std::string>> borderless_groups;  // the texts of each group shown
};

// The cascade over one band of `n` items in a row. The structure detector
// claims the first `claimed` items; the borderless one records the groups it
// is shown and finds nothing; the others find nothing.
// `column_cells`: the column detector's table over the same items (none
// when empty).
BandOutcome run_band(std::size_t n, std::size_t claimed, const tables::CellGrid& column_cells = {}) {
  BandOutcome out;
  std::vector<common::TextItem> items;
  std::vector<std::size_t> globals;
  PageBands bands;
  bands.bands.emplace_back();
  for (std::size_t i = 0; i < n; ++i) {
    items.push_back(text_at("w" + std::to_string(i), 50.0f + 20.0f * static_cast<float>(i), 700));
    globals.push_back(i);
    bands.bands[0].items.push_back(items.back());
    bands.bands[0].item_indices.push_back(i);
  }
  TableDetectorSet d;
  d.structure = [claimed](const std::vector<common::TextItem>& band_items, std::uint32_t) {
    std::vector<std::size_t> taken;
    for (std::size_t i = 0; i < claimed && i < band_items.size(); ++i) taken.push_back(i);
    return std::vector<common::DetectedTable>{
        tables::new_detected_table({50, 70}, {700}, {{"tree", band_items[0].text}}, std::move(taken))};
  };
  d.hint = [](const auto&, const auto&) { return std::optional<common::DetectedTable>{}; };
  d.column = [&column_cells, n](const std::vector<common::TextItem>&, std::uint32_t) {
    if (column_cells.empty()) return std::optional<common::DetectedTable>{};
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < n; ++i) all.push_back(i);
    return std::optional<common::DetectedTable>{tables::new_detected_table({50, 70, 90}, {700}, column_cells, std::move(all))};
  };
  d.heuristic = [&out](const std::vector<common::TextItem>& group, float, bool, float) {
    auto& texts = out.borderless_groups.emplace_back();
    for (const auto& it : group) texts.push_back(it.text);
    return std::vector<common::DetectedTable>{};
  };
  d.render = [](const common::DetectedTable& t) { return t.cells[0][0]; };
  const RunningEdgeKeys no_keys;
  const std::vector<PageBox> no_charts;
  const std::vector<common::PageRect> no_rects;
  const PageCascadeInput in{1, items, globals, bands, no_charts, 1, 10, 300, no_keys, no_rects};
  run_page_table_cascade(in, out.consumed, out.tables, std::nullopt, d);
  return out;
}

TEST(StructTablesTest, ATreeTableNeedsHalfOfItsBand) {
  const struct {
    std::size_t band, claimed;
    bool recorded;
  } cases[] = {{10, 5, true}, {10, 4, false}, {12, 12, true}, {7, 3, false}, {1, 1, true}};
  for (const auto& c : cases) {
    const BandOutcome run = run_band(c.band, c.claimed);
    const std::string label = std::to_string(c.claimed) + " of " + std::to_string(c.band);
    EXPECT_EQ(run.tables.pages.count(1), c.recorded ? 1u : 0u) << label;
    EXPECT_EQ(run.consumed.size(), c.recorded ? c.claimed : 0u) << label;
  }
}

TEST(StructTablesTest, ASmallTreeTableWinsOverADetectedOneWithAnEmptyColumn) {
  // The tree's table holds 4 of 10 items, too few to go first; a detected
  // table over the same items leaves a column empty, so the tree's, whose
  // cells hold the text, stands in for it. One whose columns all hold text
  // stays.
  const struct {
    tables::CellGrid detected;
    const char* recorded;
  } cases[] = {{{{"column", "", "x"}}, "tree"}, {{{"column", "y", "x"}}, "column"}};
  for (const auto& c : cases) {
    const BandOutcome run = run_band(10, 4, c.detected);
    ASSERT_EQ(run.tables.blocks.count(1), 1u) << c.recorded;
    ASSERT_EQ(run.tables.blocks.at(1).size(), 1u) << c.recorded;
    EXPECT_EQ(run.tables.blocks.at(1)[0].markdown, c.recorded);
  }
}

TEST(StructTablesTest, TheBorderlessPassSeesOnlyWhatTheTreeLeft) {
  const BandOutcome run = run_band(12, 6);
  ASSERT_EQ(run.tables.blocks.at(1).size(), 1u);
  EXPECT_EQ(run.tables.blocks.at(1)[0].markdown, "tree");
  ASSERT_EQ(run.borderless_groups.size(), 1u);
  EXPECT_EQ(run.borderless_groups[0],
            (std::vector<std::string>{"w6", "w7", "w8", "w9", "w10", "w11"}));
}

// A line of prose above a tagged 2 x 2 table whose cells are marked
// content 1 to 4.
std::vector<common::TextItem> tagged_page() {
  std::vector<common::TextItem> items{text_at("Stock at the end of the week", 72, 720)};
  const char* cells[] = {"Fruit", "Boxes sold", "exam- ple", "12"};
  for (int i = 0; i < 4; ++i) {
    common::TextItem it = text_at(cells[i], 72.0f + 150.0f * static_cast<float>(i % 2), 690.0f - 14.0f * static_cast<float>(i / 2));
    it.mcid = i + 1;
    items.push_back(it);
  }
  return items;
}

StructTable tagged_table() {
  StructTable t;
  for (int r = 0; r < 2; ++r) {
    t.rows.emplace_back();
    for (int c = 0; c < 2; ++c) t.rows.back().push_back(StructCell{{McidRef{2 * r + c + 1, 1}}, r == 0});
  }
  return t;
}

MarkdownOptions options() { return converter_markdown_options(10); }

TEST(StructTablesTest, TreeTablesReachTheMarkdownAsTheRendererWritesThem) {
  RenderContext context;
  context.struct_tables = {tagged_table()};
  const auto found = tables::detect_struct::detect_struct_tables(tagged_page(), context.struct_tables, 1);
  ASSERT_EQ(found.size(), 1u);
  const std::string table = tables::format::table_to_markdown(found[0]);
  // Post-processing leaves table rows alone: single spaces, split words.
  EXPECT_EQ(table, "|Fruit|Boxes sold|\n|---|---|\n|exam- ple|12|\n");
  const std::string md = render_pages(tagged_page(), options(), {}, {}, context);
  EXPECT_EQ(occurrences_of(md, table), 1u) << md;
  EXPECT_EQ(occurrences_of(md, "Fruit"), 1u) << md;
  EXPECT_EQ(occurrences_of(md, "Stock at the end of the week"), 1u) << md;

  // Without the tree the same items are prose.
  const std::string plain = render_pages(tagged_page(), options(), {}, {}, RenderContext{});
  EXPECT_EQ(occurrences_of(plain, "|"), 0u) << plain;
  EXPECT_EQ(occurrences_of(plain, "Fruit"), 1u) << plain;
}

TEST(StructTablesTest, RolesCountOnlyWhenTheyCoverHalfOfTheItems) {
  const struct {
    std::size_t covered;
    bool used;
  } cases[] = {{5, true}, {10, true}, {4, false}, {1, false}};
  constexpr std::size_t kLines = 10;
  for (const auto& c : cases) {
    // One paragraph of lines 12 apart; its first line is tagged as a
    // heading, the next covered ones as paragraphs, the rest carry no id.
    std::vector<common::TextItem> items;
    StructRoles roles;
    for (std::size_t i = 0; i < kLines; ++i) {
      const std::string text = i == 0 ? "Plain words here" : "body line " + std::to_string(i) + " of running text";
      common::TextItem it = text_at(text, 72, 700.0f - 12.0f * static_cast<float>(i));
      if (i < c.covered) {
        it.mcid = static_cast<std::int64_t>(i);
        roles[1][*it.mcid] = struct_type_from_name(i == 0 ? "H2" : "P");
      }
      items.push_back(it);
    }
    RenderContext context;
    context.struct_roles = roles;
    const std::string md = render_pages(items, options(), {}, {}, context);
    EXPECT_EQ(occurrences_of(md, "## Plain words here\n"), c.used ? 1u : 0u) << c.covered << " of " << kLines << "\n" << md;
    EXPECT_EQ(occurrences_of(md, "Plain words here"), 1u) << md;
  }
}

}  // namespace
}  // namespace folioscan::markdown
